/*
 * Turns one board reply into the input bytes of ports B, C and D and the names of the channels
 * whose bits are set.
 */
#include "protocol/boardinputs.h"

#include "protocol/channels.h"
#include "protocol/pioprotocol.h"

BoardInputsSeen decodeReply(const PioReply &reply)
{
    BoardInputsSeen seen;
    seen.reply = reply.receivedBytes();
    // Throws error 9 when fewer than three bytes arrived, before any element is read.
    reply.requireReceivedBytes(PioProtocol::InputReplyBytes);
    seen.b = reply.at(PioProtocol::inputElementOf('B'));
    seen.c = reply.at(PioProtocol::inputElementOf('C'));
    seen.d = reply.at(PioProtocol::inputElementOf('D'));
    const std::uint8_t inputs[] = {seen.b, seen.c, seen.d};
    for (const Channel &channel : channelTable)
        if (inputs[PioProtocol::portIndex(channel.port)] & channel.mask())
            seen.set << QString::fromLatin1(channel.name);
    return seen;
}
