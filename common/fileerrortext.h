// Why a file could not be opened or written, in German: the common causes in words of their own
// (a folder that is not there, a folder where a file was meant, no permission, a full disk, a pipe
// that nobody reads any more), every other cause in the system's own text. The log and the
// programs' output word their failures with it.
#pragma once

#include <QString>

// `errorNumber` is the errno of the failed call; `path` names the file it was on (a missing folder
// is named after it).
QString fileErrorText(int errorNumber, const QString &path);
