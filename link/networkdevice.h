// The serial link's device for a board on another machine, behind a serial port server such as
// ser2net (socket:// and rfc2217://). The connection itself lives in the network module, loaded
// on the first network port, so that a program on a local port maps no Qt Network.
#pragma once

#include "link/networkaddress.h"
#include "link/remoteport.h"
#include "link/serialdevice.h"

#include <memory>

class NetworkDevice : public SerialDevice
{
    Q_OBJECT

public:
    static constexpr int ConnectWithinMs = RemotePort::ConnectWithinMs;
    static constexpr int AnswerWithinMs = RemotePort::AnswerWithinMs;

    // The device connects to this address, read when the port was chosen.
    explicit NetworkDevice(NetworkAddress address, QObject *parent = nullptr);
    ~NetworkDevice() override;

    const NetworkAddress &address() const { return m_address; }
    // `device` is the port as written ("socket://rig-3:2013"), for nothing but the interface's
    // sake: the address was given when the device was made.
    OpenFailure open(const QString &device, const LineSettings &settings, bool requestToSend) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    bool pollArrived() override;
    // Sleeps on the connection until the board's bytes come, as a local port does.
    bool waitArrived(int ms) override;
    QByteArray readAll() override;
    DataLoss takeDataLoss() override;
    QString openFailureDetails() const override;
    QString connectedTo() const override;

private:
    const NetworkAddress m_address;
    // Null when the module could not be loaded; every open then fails, and says why.
    std::unique_ptr<RemotePort> m_port;
    QString m_moduleFailure;
};
