// Line format of the serial port, parsed from texts such as "57600, N, 8, 1".
#pragma once

#include <QSerialPort>
#include <QString>

struct LineSettings
{
    // Only parseLineSettings fills these in.
    qint32 baudRate{};
    QSerialPort::Parity parity{};
    QSerialPort::DataBits dataBits{};
    QSerialPort::StopBits stopBits{};

    bool operator==(const LineSettings &) const = default;
};

// Baud rate, parity (N, E, O, M, S), data bits (5 to 8) and stop bits (1, 1.5, 2), separated
// by commas, each comma optionally followed by blanks. Raises error 380 on anything else.
LineSettings parseLineSettings(const QString &text);
