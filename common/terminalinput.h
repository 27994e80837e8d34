// Whether a person at a terminal can answer: a plan that asks the operator runs only with a
// terminal on stdin, and it reads only what was typed once the question is shown. The calls differ
// by system (isatty and tcflush, _isatty and FlushConsoleInputBuffer), one file each.
#pragma once

namespace TerminalInput {
// stdin is a terminal (a console on Windows), not a file, a pipe or /dev/null.
bool standardInputIsTerminal();
// Throws away what was typed on the terminal and not yet read: a key pressed before a question
// was shown (an Enter pressed twice) answers no question.
void dropTypedAhead();
}
