// Line format of the serial port, parsed from texts such as "57600, N, 8, 1".
#pragma once

#include <QString>

struct LineSettings
{
    // The link's own names, so that a build without Qt's serial port module has them; the
    // values are QSerialPort's, which the device behind the link on Linux relies on.
    enum Parity { NoParity = 0, EvenParity = 2, OddParity = 3, SpaceParity = 4, MarkParity = 5 };
    enum DataBits { Data5 = 5, Data6 = 6, Data7 = 7, Data8 = 8 };
    enum StopBits { OneStop = 1, OneAndHalfStop = 3, TwoStop = 2 };

    // Only parseLineSettings fills these in.
    qint32 baudRate{};
    Parity parity{};
    DataBits dataBits{};
    StopBits stopBits{};

    bool operator==(const LineSettings &) const = default;
};

// Baud rate, parity (N, E, O, M, S), data bits (5 to 8) and stop bits (1, 1.5, 2), separated
// by commas, each comma optionally followed by blanks. Raises error 380 on anything else.
LineSettings parseLineSettings(const QString &text);
