// The serial link's device for a board on another machine, behind a serial port server such as
// ser2net: raw TCP (socket://) carries the line's bytes and nothing else; Telnet with the COM port
// control option (rfc2217://) also sets the far side's line as a local port is set. Small writes
// go out at once, and opening never blocks longer than its bounds: 3 s to connect, 1 s for the
// server's answers to the line settings.
#pragma once

#include "link/networkaddress.h"
#include "link/serialdevice.h"
#include "link/telnetcodec.h"

#include <QTcpSocket>

class NetworkDevice : public SerialDevice
{
    Q_OBJECT

public:
    static constexpr int ConnectWithinMs = 3000;
    static constexpr int AnswerWithinMs = 1000;

    // The device connects to this address, read when the port was chosen.
    explicit NetworkDevice(NetworkAddress address, QObject *parent = nullptr);

    const NetworkAddress &address() const { return m_address; }
    // `device` is the port as written ("socket://rig-3:2013"), for nothing but the interface's
    // sake: the address was given when the device was made.
    OpenFailure open(const QString &device, const LineSettings &settings, bool requestToSend) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    bool pollArrived() override;
    QByteArray readAll() override;
    DataLoss takeDataLoss() override;
    QString openFailureDetails() const override { return m_failureDetails; }
    QString connectedTo() const override;

private:
    OpenFailure connectToServer();
    OpenFailure setFarLine(const LineSettings &settings, bool requestToSend);
    // Waits for what the server sends, until `done` holds or the time is up; false when the
    // connection ended on the way.
    bool waitFor(const std::function<bool()> &done, int withinMs);
    void drainOutput();
    void takeFromSocket();
    void onSocketError(QAbstractSocket::SocketError error);

    QTcpSocket m_socket;
    const NetworkAddress m_address;
    const bool m_telnet;
    TelnetCodec m_codec;
    bool m_open = false;
    QByteArray m_data;
    QString m_failureDetails;
    bool m_heardFromServer = false; // since the last open began: anything at all
};
