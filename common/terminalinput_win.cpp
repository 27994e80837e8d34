#include "common/terminalinput.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace TerminalInput {

bool standardInputIsTerminal()
{
    return ::_isatty(::_fileno(stdin)) != 0;
}

void dropTypedAhead()
{
    ::FlushConsoleInputBuffer(::GetStdHandle(STD_INPUT_HANDLE));
}

} // namespace TerminalInput
