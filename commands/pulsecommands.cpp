#include "pulsecommands.h"

#include "panelview.h"
#include "pioexchange.h"

std::optional<PulseCommand> pulseCommandFor(const QString &channel)
{
    for (const PulseCommand &command : pulseTable)
        if (channel == QLatin1String(command.channel))
            return command;
    return std::nullopt;
}

std::optional<PulseCommand> pulseSwitchedOnBy(const QByteArray &request)
{
    for (const PulseCommand &command : pulseTable)
        if (onRequest(command).bytes() == request)
            return command;
    return std::nullopt;
}

PioRequest onRequest(const PulseCommand &command)
{
    return PioRequest(command.dataB, command.dataC, command.dataD);
}

PioRequest offRequest()
{
    return PioRequest(0, 0, 0);
}

void showReplyBytes(const PioReply &reply, PanelView &view)
{
    view.inform(replyBytesText(reply));
}

void runPulse(const PulseCommand &command, SerialLink &link, PanelView &view)
{
    showReplyBytes(exchange(link, onRequest(command)), view);
    showReplyBytes(exchange(link, offRequest()), view);
    view.inform(QString::fromUtf8(command.confirmation));
}
