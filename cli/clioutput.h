// What velunka-cli prints on stdout, as text for a person or as one JSON object per line for a
// script: the board's inputs, the replies of a pulse or a send, the port list.
#pragma once

#include "link/portlisting.h"
#include "protocol/boardinputs.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace CliOutput {
// "B=20 C=00 D=84 gesetzt: B5 D2" (or "gesetzt: keine")
QString inputsLine(const BoardInputsSeen &inputs);
QString inputsJson(const BoardInputsSeen &inputs);
// The same with the local time in front, or as the "time" key.
QString watchLine(const QDateTime &when, const BoardInputsSeen &inputs);
QString watchJson(const QDateTime &when, const BoardInputsSeen &inputs);

QString pulseText(const QString &channel, const QByteArray &onReply, const QByteArray &offReply);
QString pulseJson(const QString &channel, int holdMs, const QByteArray &onReply, const QByteArray &offReply);

QString sendText(const QByteArray &reply);
QString sendJson(const std::array<std::uint8_t, 3> &sent, const BoardInputsSeen &inputs);

QString portsJson(const QList<SerialPortEntry> &entries);
}
