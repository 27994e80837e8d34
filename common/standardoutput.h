// What velunka and velunka-cli print on stdout, written so that a failed write is seen: a full
// disk, a closed stdout, a pipe whose reader has gone. The program then ends with a status of its
// own (ExitStatus::OutputFailed) instead of passing for done, and a pipe without a reader fails
// the write (EPIPE) instead of ending the program by SIGPIPE.
#pragma once

#include <QString>

namespace StandardOutput {

// First thing in main, before anything opens a file or a port: SIGPIPE is ignored, and a standard
// stream that was closed at the start gets a stand-in that fails every write, so that no port or
// file the program opens takes its number and with it the program's output.
void prepare();

// Writes the text to stdout and flushes it; false when any of it did not get out.
bool write(const QString &text);

// stdout is a pipe whose reader has gone: the next write would fail. For a program that may print
// nothing for a long time (watch between changes) and would not find out otherwise.
bool readerGone();

// Why the last write failed, in German: "der Datenträger ist voll".
QString failureText();

// "Die Ausgabe ließ sich nicht schreiben: …", for stderr.
QString failureMessage();

// A window program's answer that ends it (help, version, a list): written, then 0; or, when it did
// not get out, "program: " and why on stderr, then 5.
int printAndEnd(const char *program, const QString &text);

} // namespace StandardOutput
