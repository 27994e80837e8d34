// One exchange with the PIO board over the serial link, and the reply's text for the operator.
#pragma once

#include "protocol/pioprotocol.h"

#include <QString>

class SerialLink;

// Open the link (if it is open already, that does nothing), write the request, block until the
// reply wait has passed since the request was written, read once. Nothing is read or discarded
// before the write, so bytes left over from an earlier exchange lead the reply.
PioReply exchange(SerialLink &link, const PioRequest &request);

// The same, but the reading comes as soon as the board's full reply is in; at the latest when the
// reply wait has passed, as above.
PioReply exchangeUntilComplete(SerialLink &link, const PioRequest &request);

// Elements 0 to 14 as unsigned decimals joined by single blanks; error 9 if one is missing.
QString replyBytesText(const PioReply &reply);
