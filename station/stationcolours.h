// The colours of the station's verdicts, in one place: read at arm's length, green for passed,
// red for failed, grey for a run that was stopped, each with white text on it.
#pragma once

#include <QColor>

namespace StationColours {
inline const QColor Passed{0x1b, 0x7f, 0x2a};
inline const QColor Failed{0xc0, 0x1c, 0x1c};
inline const QColor Aborted{0x5f, 0x63, 0x68};
inline const QColor Running{0x1f, 0x4e, 0x9a};
inline const QColor Text{0xff, 0xff, 0xff};
}
