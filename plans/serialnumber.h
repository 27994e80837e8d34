// What a serial number may be, scanned into a station's socket or given to velunka-cli with
// --unit: what a barcode scanner types. Blanks around it are the scanner's (or a Windows file's
// line end), not the unit's, and are taken off, so that " SN-5 " and "SN-5" are one unit. An empty
// number, one with a control or format character (a scanner set up wrong, a stray key, a forged
// line) or one longer than a label holds is refused, never run.
#pragma once

#include <QString>

namespace SerialNumbers {
// A serial number, a QR code's text included, fits in this many characters.
inline constexpr int MaxLength = 100;
}

struct SerialNumberCheck
{
    QString unit;    // the serial number, blanks around it taken off
    QString refusal; // why it is refused; empty for a good number
};

SerialNumberCheck checkSerialNumber(const QString &given);
