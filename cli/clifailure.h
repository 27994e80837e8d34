// The one place where velunka-cli turns a PanelError into words on stderr and into its exit
// status, so that every command fails the same way.
#pragma once

#include "panelerror.h"

#include <QByteArray>
#include <QString>

namespace CliExit {
inline constexpr int Done = 0;
inline constexpr int Usage = 2;
inline constexpr int Unreachable = 3;
inline constexpr int LinkFailure = 4;
// A stop signal ends the program with 128 plus its number, as a shell reports it: 130, 143.
inline constexpr int interruptedBy(int signalNumber) { return 128 + signalNumber; }
}

// 380 (a bad value) is a usage error, 8002 (the port can't be opened) an unreachable board,
// anything else (a failed write or read, a reply too short) a link failure.
int exitStatusFor(const PanelError &error);

// "velunka-cli: …" with the error number where it helps the user, ending in a newline; for a
// usage error also how to get help.
QString failureText(const PanelError &error);

// Writes failureText to stderr.
void reportFailure(const PanelError &error);

// Error 9 with the bytes that did arrive, when a reply has fewer than the needed ones.
void requireReplyBytes(const QByteArray &received, int needed);
