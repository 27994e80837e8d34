// Line format of the serial port, parsed from texts such as "57600, N, 8, 1".
#pragma once

#include <QSerialPort>
#include <QString>

struct LineSettings
{
    qint32 baudRate = 57600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    bool operator==(const LineSettings &) const = default;
};

// Baud rate, parity (N, E, O, M, S), data bits (5 to 8) and stop bits (1, 1.5, 2), separated
// by commas, each comma optionally followed by blanks. Raises error 380 on anything else.
LineSettings parseLineSettings(const QString &text);
