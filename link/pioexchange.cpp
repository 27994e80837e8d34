/*
 * Carries out a request on the serial link and reads the reply in one go, either after the fixed
 * reply wait or as soon as the full reply has come.
 */
#include "link/pioexchange.h"

#include "link/seriallink.h"

#include <QStringList>

PioReply exchange(SerialLink &link, const PioRequest &request)
{
    link.setOpen(true);
    link.writeOutput(request.bytes());
    link.waitSinceRequest(std::chrono::milliseconds(PioProtocol::ReplyWaitMs));
    return PioReply::fromReceivedBytes(link.readInput());
}

PioReply exchangeUntilComplete(SerialLink &link, const PioRequest &request)
{
    link.setOpen(true);
    link.writeOutput(request.bytes());
    link.waitSinceRequestFor(PioProtocol::FullReplyBytes, std::chrono::milliseconds(PioProtocol::ReplyWaitMs));
    return PioReply::fromReceivedBytes(link.readInput());
}

QString replyBytesText(const PioReply &reply)
{
    QStringList numbers;
    // Only the first ShownReplyElements elements are listed, each read through reply.at, whatever
    // the reply's length.
    for (qsizetype element = 0; element < PioProtocol::ShownReplyElements; ++element)
        numbers << QString::number(reply.at(element));
    return numbers.join(QLatin1Char(' '));
}
