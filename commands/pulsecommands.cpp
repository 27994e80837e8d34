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

void showReplyBytes(const PioReply &reply, PanelView &view)
{
    view.inform(replyBytesText(reply));
}

void runPulse(const PulseCommand &command, SerialLink &link, PanelView &view)
{
    showReplyBytes(exchange(link, PioRequest(command.dataB, command.dataC, command.dataD)), view);
    showReplyBytes(exchange(link, PioRequest(0, 0, 0)), view);
    view.inform(QString::fromUtf8(command.confirmation));
}
