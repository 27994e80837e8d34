// Whether a person at a terminal can answer: a plan that asks the operator runs only with a
// terminal on stdin. The test differs by system (isatty, _isatty), one file each.
#pragma once

namespace TerminalInput {
// stdin is a terminal (a console on Windows), not a file, a pipe or /dev/null.
bool standardInputIsTerminal();
}
