// What a scan into a socket's field may be: a serial number as a barcode scanner types it. Blanks
// around it are the scanner's, not the unit's; an empty scan or one with control characters (a
// scanner set up wrong, a stray key) is refused, never run.
#pragma once

#include <QString>

struct ScanCheck
{
    QString unit;    // the serial number, blanks around it taken off
    QString refusal; // why it is refused; empty for a good number
};

ScanCheck checkScan(const QString &scanned);
