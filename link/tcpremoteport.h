// The network module's port: raw TCP (socket://) carries the line's bytes and nothing else;
// Telnet with the COM port control option (rfc2217://) also sets the far side's line as a local
// port is set. Small writes go out at once.
#pragma once

#include "link/remoteport.h"
#include "link/telnetcodec.h"

#include <QObject>
#include <QTcpSocket>

class TcpRemotePort : public QObject, public RemotePort
{
public:
    explicit TcpRemotePort(NetworkAddress address);

    OpenFailure open(const LineSettings &settings, bool requestToSend) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    bool pollArrived() override;
    bool waitArrived(int ms) override;
    QByteArray readAll() override;
    bool takeOverrun() override;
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
    // The board's bytes taken in since the port was made. A wait tells by this whether any came:
    // the owner may have read them out of m_data already, within bytesArrived.
    qint64 m_dataTakenIn = 0;
    QString m_failureDetails;
    bool m_heardFromServer = false; // since the last open began: anything at all
};
