/*
 * Answers whether stdin is a terminal on POSIX systems, through isatty.
 */
#include "common/terminalinput.h"

#include <unistd.h>

namespace TerminalInput {

bool standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

} // namespace TerminalInput
