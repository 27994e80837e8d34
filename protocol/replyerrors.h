// The errors of a board's reply that has too few or too many bytes, as the panel and velunka-cli
// raise them.
#pragma once

#include "errors/velunkaerror.h"

// Error 9, as the panel reads a reply element the reply lacks.
VelunkaError subscriptOutOfRange(qsizetype index, qsizetype size);
// Error 9, as velunka-cli needs bytes of the board's reply that did not come.
VelunkaError replyTooShort(const QByteArray &received, qsizetype needed);
// Error 6, as velunka-cli gets more bytes after its request than the board's reply has.
VelunkaError replyTooLong(const QByteArray &received, qsizetype most);
