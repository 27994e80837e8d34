// The serial link's device on QSerialPort: the port for this program alone (flock as well as
// TIOCEXCL), overruns counted by the kernel's serial driver where it keeps counters.
#pragma once

#include "link/serialdevice.h"

#include <QSerialPort>

class QSerialDevice : public SerialDevice
{
    Q_OBJECT

public:
    explicit QSerialDevice(QObject *parent = nullptr);

    OpenFailure open(const QString &device, const LineSettings &settings, bool requestToSend) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    bool pollArrived() override;
    bool waitArrived(int ms) override;
    QByteArray readAll() override;
    DataLoss takeDataLoss() override;

private:
    void onPortError(QSerialPort::SerialPortError error);
    bool lockExclusively();
    void drainOutput();
    void closeKeepingLineSettings();
    OpenFailure classifyOpenFailure(const QString &device, QSerialPort::SerialPortError error) const;

    QSerialPort m_port;
    qint64 m_overrunsSeen = -1; // -1: the device counts no overruns
};
