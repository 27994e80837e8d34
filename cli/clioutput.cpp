/*
 * Formats what the commands print, each in a text form and a JSON form. Each JSON form builds a
 * QJsonObject and hands it to PlanJson::line. inputsObject is the shared core: watchJson and
 * sendJson add a "time" or a "sent" key to it, so inputs, watch and send output carry the same B,
 * C, D, set and reply keys.
 */
#include "cli/clioutput.h"

#include "protocol/channels.h"
#include "common/exchangelog.h"
#include "boardactions/inputrefresh.h"
#include "protocol/pioprotocol.h"
#include "plans/planjson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// Two uppercase hex digits, padded with zero: 10 gives "0A", 132 gives "84".
QString hex2(std::uint8_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// In JSON, B, C and D are plain numbers rather than the hex of the text line; only reply goes
// through hexBytes.
QJsonObject inputsObject(const BoardInputsSeen &inputs)
{
    return QJsonObject{{QStringLiteral("B"), inputs.b},
                       {QStringLiteral("C"), inputs.c},
                       {QStringLiteral("D"), inputs.d},
                       {QStringLiteral("set"), QJsonArray::fromStringList(inputs.set)},
                       {QStringLiteral("reply"), hexBytes(inputs.reply)}};
}
} // namespace

namespace CliOutput {

QString inputsLine(const BoardInputsSeen &inputs)
{
    // An empty set prints "keine"; otherwise the names are joined with spaces. The trailing
    // newline ends the line for watchLine as well.
    return QStringLiteral("B=%1 C=%2 D=%3 gesetzt: %4\n")
        .arg(hex2(inputs.b), hex2(inputs.c), hex2(inputs.d),
             inputs.set.isEmpty() ? QStringLiteral("keine") : inputs.set.join(QLatin1Char(' ')));
}

QString inputsJson(const BoardInputsSeen &inputs)
{
    return PlanJson::line(inputsObject(inputs));
}

QString watchLine(const QDateTime &when, const BoardInputsSeen &inputs)
{
    // The timestamp comes from ExchangeLog, so watch lines carry the same time format as the
    // exchange log.
    return ExchangeLog::timestamp(when) + QLatin1Char(' ') + inputsLine(inputs);
}

QString watchJson(const QDateTime &when, const BoardInputsSeen &inputs)
{
    QJsonObject object = inputsObject(inputs);
    object.insert(QStringLiteral("time"), ExchangeLog::timestamp(when));
    return PlanJson::line(object);
}

QString pulseText(const QString &channel, const QByteArray &onReply, const QByteArray &offReply)
{
    // %1 is used twice, so the channel heads both the on line and the off line.
    return QStringLiteral("%1 ein: %2\n%1 aus: %3\n").arg(channel, hexBytes(onReply), hexBytes(offReply));
}

QString pulseJson(const QString &channel, int holdMs, const QByteArray &onReply, const QByteArray &offReply)
{
    return PlanJson::line(QJsonObject{{QStringLiteral("channel"), channel},
                               {QStringLiteral("hold"), holdMs},
                               {QStringLiteral("on_reply"), hexBytes(onReply)},
                               {QStringLiteral("off_reply"), hexBytes(offReply)}});
}

QString sendText(const QByteArray &reply)
{
    return QStringLiteral("Antwort: %1\n").arg(hexBytes(reply));
}

QString sendJson(const std::array<std::uint8_t, 3> &sent, const BoardInputsSeen &inputs)
{
    QJsonObject object = inputsObject(inputs);
    // The three sent bytes go out as JSON numbers in the order B, C, D.
    object.insert(QStringLiteral("sent"), QJsonArray{sent[0], sent[1], sent[2]});
    return PlanJson::line(object);
}

QString portsJson(const QList<SerialPortEntry> &entries)
{
    QJsonArray ports;
    for (const SerialPortEntry &entry : entries) {
        QJsonObject port{{QStringLiteral("device"), entry.device},
                         {QStringLiteral("description"), entry.description},
                         {QStringLiteral("manufacturer"), entry.manufacturer},
                         {QStringLiteral("serialNumber"), entry.serialNumber},
                         {QStringLiteral("line"), serialPortLine(entry)}};
        // A missing vendor ID, product ID or latency becomes JSON null, so every port object has
        // the same keys.
        port.insert(QStringLiteral("vendorId"), entry.vendorId ? QJsonValue(int(*entry.vendorId)) : QJsonValue());
        port.insert(QStringLiteral("productId"), entry.productId ? QJsonValue(int(*entry.productId)) : QJsonValue());
        port.insert(QStringLiteral("latencyMs"), entry.latencyMs ? QJsonValue(*entry.latencyMs) : QJsonValue());
        ports.append(port);
    }
    // The whole list is wrapped in one object under "ports", so an empty list still prints an
    // object with an empty array.
    return PlanJson::line(QJsonObject{{QStringLiteral("ports"), ports}});
}

} // namespace CliOutput
