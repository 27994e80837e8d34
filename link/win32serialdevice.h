// The serial link's device on the Win32 communications API, for Windows, where Qt's serial port
// module is not at hand. Reads never wait: the link asks for what has arrived.
#pragma once

#include "link/serialdevice.h"

#include <QTimer>

class Win32SerialDevice : public SerialDevice
{
    Q_OBJECT

public:
    explicit Win32SerialDevice(QObject *parent = nullptr);
    ~Win32SerialDevice() override;

    OpenFailure open(const QString &device, const LineSettings &settings, bool requestToSend) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    bool pollArrived() override;
    QByteArray readAll() override;
    DataLoss takeDataLoss() override;

    // "COM3" as CreateFileW needs it ("\\.\COM3", which also reaches COM10 and above).
    static QString win32DevicePath(const QString &device);

private:
    // Bytes waiting in the driver's input queue, -1 when the device failed; notes the data-loss
    // flags that the driver reports on the way.
    qint64 queryDevice();
    void drainOutput();
    void deviceFailed();

    Qt::HANDLE m_handle;
    QTimer m_arrivalCheck;
    DataLoss m_loss;
};
