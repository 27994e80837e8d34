#include "common/terminalinput.h"

#include <termios.h>
#include <unistd.h>

namespace TerminalInput {

bool standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

void dropTypedAhead()
{
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

} // namespace TerminalInput
