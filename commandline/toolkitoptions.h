// What a window program reads of its command line before any window: the arguments left once the
// toolkit's own options are taken out.
#pragma once

#include <QStringList>

// The raw arguments less the toolkit's own options (-platform X, -style X, …), so that the command
// line can be read before any window system is reached: help, the version, the port list and a
// usage error need no display.
QStringList withoutToolkitOptions(const QStringList &rawArguments);
