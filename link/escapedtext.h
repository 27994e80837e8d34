// Text from outside (a port name, a command line, a remembered setting) made safe to show on one
// line: a backslash, line breaks, tabs and every other control character written out as \\, \n,
// \r, \t, \xNN or \uNNNN, so that none can end a line early, fake a line of its own or put a NUL
// into a file.
#pragma once

#include <QString>

QString withControlCharactersEscaped(const QString &text);
