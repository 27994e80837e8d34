// What a path names, as the programs' file outputs (the log, the reports) see it: the words that
// refuse a thing that is no file, and the names Windows keeps for its devices. Both the log and
// the reports refuse by these, so that they say the same about the same path.
#pragma once

#include <QString>

#include <optional>

enum class NotAFile { Device, Fifo, Socket };

// "ein Gerät, keine Datei" and its kin.
QString notAFileWords(NotAFile kind);
// "PATH ist ein Gerät, keine Datei".
QString notAFileRefusal(const QString &path, NotAFile kind);
// What the path names where it is a device, a FIFO or a socket, looked up without opening it
// (opening a FIFO waits for its other end). Nothing for a file, a folder, a missing path, and on
// Windows, whose devices go by name.
std::optional<NotAFile> notAFileAt(const QString &path);

// The names Windows gives its devices, in any folder and with any extension (the console, the
// null device, the serial and parallel ports), and every path into the device namespace. Plain
// name rules: they hold on every system, and are tested on every system.
bool namesAWindowsDevice(const QString &path);
// NUL, NUL.txt, C:\any\nul: Windows' /dev/null.
bool namesTheWindowsNullDevice(const QString &path);
