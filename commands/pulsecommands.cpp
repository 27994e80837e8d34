/*
 * Finds a pulse command by its channel name or by the request bytes that switch it on. A pulse
 * runs as two exchanges: first the command's data bytes, then all zeros. Each reply's bytes are
 * shown before the confirmation.
 */
#include "pulsecommands.h"

#include "panelview.h"
#include "panelerror.h"
#include "pioexchange.h"
#include "seriallink.h"

std::optional<PulseCommand> pulseCommandFor(const QString &channel)
{
    for (const PulseCommand &command : pulseTable)
        if (channel == QLatin1String(command.channel))
            return command;
    return std::nullopt;
}

// The whole request has to equal a command's on-request bytes. Any other bytes give nothing.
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

void switchOffAndClose(SerialLink &link)
{
    // Only when the link's last request switched a pulse on is the off request written again. The
    // link is reopened for that single write, and a PanelError from it is dropped, so the close
    // below still happens.
    if (pulseSwitchedOnBy(link.lastRequest())) {
        // One try: a board that has gone must not hold the program's end.
        try {
            link.setOpen(true);
            link.writeOutput(offRequest().bytes());
        } catch (const PanelError &) {
        }
    }
    link.setOpen(false);
}
