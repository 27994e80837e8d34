/*
 * Turns the pulse table into requests and words. A channel's name finds its entry, and the entry
 * gives the on-request. The bytes of a last request give the warning that names the outputs they
 * set. runPulse sends the on-request and then the all-off request, and each reply is shown in a
 * box the operator must close before the next step.
 */
#include "boardactions/pulsecommands.h"

#include "protocol/channels.h"
#include "boardactions/panelview.h"
#include "errors/velunkaerror.h"
#include "link/pioexchange.h"
#include "link/seriallink.h"

#include <QStringList>

// The comparison is exact and case-sensitive against each entry's name, so an unknown name such as
// "b5" gives nullopt.
std::optional<PulseCommand> pulseCommandFor(const QString &channel)
{
    for (const PulseCommand &command : pulseTable)
        if (channel == QLatin1String(command.channel))
            return command;
    return std::nullopt;
}

PioRequest onRequest(const PulseCommand &command)
{
    return PioRequest(command.dataB, command.dataC, command.dataD);
}

QString outputsMayBeOnWarning(const QByteArray &lastRequest)
{
    if (!outputsMayBeOn(lastRequest))
        return {};
    // Bits that no channel stands for (bit 7 of port D, which every on-request sets) are named
    // only where no channel's bit is set.
    const PioRequest request = *PioRequest::fromBytes(lastRequest);
    // Each channel whose mask is set in the data byte of its own port adds its name, in the order
    // of channelTable.
    QStringList names;
    for (const Channel &channel : channelTable)
        if (request.dataByte(channel.port) & channel.mask())
            names << QString::fromLatin1(channel.name);
    if (names.isEmpty())
        return QStringLiteral("Ausgänge möglicherweise noch eingeschaltet (Datenbytes %1)")
            .arg(hexBytes(request.dataBytes()));
    if (names.size() == 1)
        return QStringLiteral("Ausgang %1 ist möglicherweise noch eingeschaltet").arg(names.first());
    return QStringLiteral("Ausgänge %1 sind möglicherweise noch eingeschaltet").arg(names.join(QStringLiteral(", ")));
}

void showReplyBytes(const PioReply &reply, PanelView &view)
{
    view.inform(replyBytesText(reply));
}

// inform returns only once the operator presses OK. So the off-request goes out only after the
// first reply's box is closed, and the confirmation comes only after the second.
void runPulse(const PulseCommand &command, SerialLink &link, PanelView &view)
{
    showReplyBytes(exchange(link, onRequest(command)), view);
    showReplyBytes(exchange(link, PioRequest::allOff()), view);
    view.inform(QString::fromUtf8(command.confirmation));
}
