/*
 * Answers on Windows through the C runtime's _isatty on stdin's descriptor.
 */
#include "common/terminalinput.h"

#include <cstdio>
#include <io.h>

namespace TerminalInput {

bool standardInputIsTerminal()
{
    return ::_isatty(::_fileno(stdin)) != 0;
}

} // namespace TerminalInput
