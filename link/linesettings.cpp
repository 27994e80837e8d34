#include "linesettings.h"

#include "linkerrors.h"

#include <QRegularExpression>

LineSettings parseLineSettings(const QString &text)
{
    static const QRegularExpression format(
        QStringLiteral("^([0-9]{1,7}), *([NEOMS]), *([5-8]), *(1|1\\.5|2)$"));
    const QRegularExpressionMatch match = format.match(text);
    if (!match.hasMatch())
        throw LinkError::invalidLineSettings(
            text, QStringLiteral("erwartet wird Baudrate, Parität (N, E, O, M, S), "
                                 "Datenbits (5 bis 8), Stoppbits (1, 1.5, 2)"));

    LineSettings settings;
    settings.baudRate = match.captured(1).toInt();
    if (settings.baudRate < 50 || settings.baudRate > 4000000)
        throw LinkError::invalidLineSettings(
            text, QStringLiteral("die Baudrate muss zwischen 50 und 4000000 liegen"));

    switch (match.captured(2).at(0).toLatin1()) {
    case 'N': settings.parity = QSerialPort::NoParity; break;
    case 'E': settings.parity = QSerialPort::EvenParity; break;
    case 'O': settings.parity = QSerialPort::OddParity; break;
    case 'M': settings.parity = QSerialPort::MarkParity; break;
    case 'S': settings.parity = QSerialPort::SpaceParity; break;
    }
    settings.dataBits = static_cast<QSerialPort::DataBits>(match.captured(3).toInt());
    const QString stop = match.captured(4);
    settings.stopBits = stop == QLatin1String("1")   ? QSerialPort::OneStop
                        : stop == QLatin1String("2") ? QSerialPort::TwoStop
                                                     : QSerialPort::OneAndHalfStop;
    return settings;
}
