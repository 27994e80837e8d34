// The device under the serial link: the few operations the link needs from a serial port, so
// that QSerialPort can serve on Linux and the Win32 communications API on Windows.
#pragma once

#include "link/linesettings.h"
#include "link/linkerrors.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <thread>

class SerialDevice : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Handing a 7-byte request to the driver takes microseconds; this bounds a stuck device or
    // network, the same for every kind of port.
    static constexpr int WriteWithinMs = 1000;

    // What the device lost on its own side since it was last asked: bytes its receiver could not
    // take in time (overrun), or bytes its input queue had no room for (receive overflow).
    struct DataLoss
    {
        bool overrun = false;
        bool receiveOverflow = false;
    };

    // Opens the device with the line format and RTS as given, for this program alone, and drops
    // what it queued before. On failure the device stays closed and the cause is returned.
    virtual OpenFailure open(const QString &device, const LineSettings &settings, bool requestToSend) = 0;
    // First waits, at most WriteWithinMs, until what was written has left this side (the driver's
    // queue and the UART, or the network's send queue), and the line keeps its settings while
    // it does: a last request (an off-request before the program ends) is never cut off, nor
    // sent at other settings. Closing a closed device does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands every byte to the driver before it returns; false when that failed or did not finish
    // within WriteWithinMs.
    virtual bool write(const QByteArray &bytes) = 0;
    // Asks the device, without waiting, whether bytes have arrived; if so, bytesArrived is
    // emitted before this returns. False when none were there.
    virtual bool pollArrived() = 0;
    // Blocks at most `ms` until bytes have arrived; if so, bytesArrived is emitted before this
    // returns. False when none came in time. This one looks every millisecond; a device that can
    // sleep until its bytes come does better.
    virtual bool waitArrived(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pollArrived()) {
            if (!isOpen() || std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Every byte that has arrived and not been read yet (possibly none).
    virtual QByteArray readAll() = 0;
    virtual DataLoss takeDataLoss() = 0;
    // What the last failed open found, in words, beyond its cause (empty where the cause says it).
    virtual QString openFailureDetails() const { return {}; }
    // Where an open device leads when that is not the device's own name: the address of a
    // network peer. Empty for a local port.
    virtual QString connectedTo() const { return {}; }

signals:
    // Bytes are there to read. Emitted from the event loop or from within pollArrived.
    void bytesArrived();
    // Reading or writing failed while the device was open (it vanished, for example).
    void failed();
};

// The device for this platform: QSerialPort on Linux, Win32 on Windows.
std::unique_ptr<SerialDevice> makeSerialDevice();
