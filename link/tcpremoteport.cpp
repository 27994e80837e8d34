#include "link/tcpremoteport.h"

#include <QDeadlineTimer>

#include <chrono>
#include <thread>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace {
// How long a connection that the server accepted is watched for closing at once (a server that
// takes one client only, ser2net's max-connections, lets a second one in and drops it).
constexpr int ClosedAtOnceWithinMs = 50;
// SET-BAUDRATE carries the rate as four bytes, most significant first (RFC 2217).
constexpr qsizetype BaudRateBytes = 4;

std::uint8_t rfc2217Parity(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::NoParity:
        return ComPortValue::NoParity;
    case LineSettings::OddParity:
        return ComPortValue::OddParity;
    case LineSettings::EvenParity:
        return ComPortValue::EvenParity;
    case LineSettings::MarkParity:
        return ComPortValue::MarkParity;
    case LineSettings::SpaceParity:
        return ComPortValue::SpaceParity;
    }
    return ComPortValue::NoParity;
}

std::uint8_t rfc2217StopSize(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::OneStop:
        return ComPortValue::OneStopBit;
    case LineSettings::OneAndHalfStop:
        return ComPortValue::OneAndHalfStopBits;
    case LineSettings::TwoStop:
        return ComPortValue::TwoStopBits;
    }
    return ComPortValue::OneStopBit;
}

quint32 bigEndian(const QByteArray &bytes)
{
    quint32 value = 0;
    for (const char byte : bytes)
        value = (value << 8) | std::uint8_t(byte);
    return value;
}
} // namespace

TcpRemotePort::TcpRemotePort(NetworkAddress address)
    : m_address(std::move(address)), m_telnet(m_address.protocol == NetworkAddress::Protocol::Rfc2217)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_open)
            takeFromSocket();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpRemotePort::onSocketError);
}

OpenFailure TcpRemotePort::open(const LineSettings &settings, bool requestToSend)
{
    close();
    m_failureDetails.clear();
    m_codec = TelnetCodec();
    m_data.clear();
    m_heardFromServer = false;

    OpenFailure failure = connectToServer();
    if (failure == OpenFailure::None && m_telnet)
        failure = setFarLine(settings, requestToSend);
    if (failure == OpenFailure::None && !waitFor([] { return false; }, ClosedAtOnceWithinMs))
        failure = OpenFailure::ClosedAtOnce;
    if (failure != OpenFailure::None) {
        m_socket.abort();
        return failure;
    }
    // What came before the line was set is not the board's answer to anything.
    m_data.clear();
    m_open = true;
    return OpenFailure::None;
}

OpenFailure TcpRemotePort::connectToServer()
{
    m_socket.connectToHost(m_address.host, m_address.port);
    if (!m_socket.waitForConnected(ConnectWithinMs)) {
        const QAbstractSocket::SocketError error = m_socket.error();
        m_socket.abort();
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return OpenFailure::ConnectionRefused;
        case QAbstractSocket::HostNotFoundError:
            return OpenFailure::HostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return OpenFailure::NoAnswer;
        case QAbstractSocket::RemoteHostClosedError:
            return OpenFailure::ClosedAtOnce;
        default:
            m_failureDetails = m_socket.errorString();
            return OpenFailure::NoAnswer;
        }
    }
    // A request is a few bytes that must leave at once, not wait for more to join them.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return OpenFailure::None;
}

OpenFailure TcpRemotePort::setFarLine(const LineSettings &settings, bool requestToSend)
{
    m_socket.write(m_codec.negotiation());
    m_socket.write(TelnetCodec::setBaudRate(quint32(settings.baudRate)));
    m_socket.write(TelnetCodec::setByte(ComPortCommand::SetDataSize, std::uint8_t(settings.dataBits)));
    m_socket.write(TelnetCodec::setByte(ComPortCommand::SetParity, rfc2217Parity(settings.parity)));
    m_socket.write(TelnetCodec::setByte(ComPortCommand::SetStopSize, rfc2217StopSize(settings.stopBits)));
    // A device without modem lines (a pseudo-terminal) gets no answer to this from ser2net: it
    // is sent, never waited for.
    m_socket.write(TelnetCodec::setByte(ComPortCommand::SetControl, requestToSend ? ComPortValue::RtsOn : ComPortValue::RtsOff));
    m_socket.flush();

    const auto lineAnswered = [this] {
        return m_codec.answerTo(ComPortCommand::SetBaudRate) && m_codec.answerTo(ComPortCommand::SetDataSize)
            && m_codec.answerTo(ComPortCommand::SetParity) && m_codec.answerTo(ComPortCommand::SetStopSize);
    };
    const auto answered = [&] { return m_codec.comPortRefused() || (m_codec.binarySettled() && lineAnswered()); };
    if (!waitFor(answered, AnswerWithinMs))
        return OpenFailure::ClosedAtOnce;
    if (!m_heardFromServer)
        return OpenFailure::NoAnswerToSetup;
    if (m_codec.comPortRefused() || !m_codec.comPortAgreed())
        return OpenFailure::NoRfc2217;
    // The board's bytes are binary: a server that turns CR NUL into CR, or takes 0xFF for
    // Telnet's own, would hand the panel replies the board never sent.
    if (!m_codec.binaryAgreed())
        return OpenFailure::NoBinary;
    if (!lineAnswered()) {
        m_failureDetails = QStringLiteral("Keine Antwort auf die Leitungseinstellung in %1 s.").arg(AnswerWithinMs / 1000);
        return OpenFailure::LineRefused;
    }

    // A baud rate is four bytes: a longer answer is no baud rate, whatever its last four say.
    const QByteArray baudAnswer = *m_codec.answerTo(ComPortCommand::SetBaudRate);
    if (baudAnswer.size() != BaudRateBytes) {
        m_failureDetails =
            QStringLiteral("Ihre Antwort auf die Baudrate hat %1 Bytes statt %2.").arg(baudAnswer.size()).arg(BaudRateBytes);
        return OpenFailure::LineRefused;
    }
    QStringList refused;
    const quint32 baud = bigEndian(baudAnswer);
    if (baud != quint32(settings.baudRate))
        refused << QStringLiteral("%1 statt %2 Baud").arg(baud).arg(settings.baudRate);
    const auto checkByte = [&](ComPortCommand command, std::uint8_t wanted, const QString &what) {
        const QByteArray answer = *m_codec.answerTo(command);
        if (answer.size() != 1 || std::uint8_t(answer.at(0)) != wanted)
            refused << QStringLiteral("%1 %2 statt %3").arg(what).arg(answer.isEmpty() ? 0 : std::uint8_t(answer.at(0))).arg(wanted);
    };
    checkByte(ComPortCommand::SetDataSize, std::uint8_t(settings.dataBits), QStringLiteral("Datenbits"));
    checkByte(ComPortCommand::SetParity, rfc2217Parity(settings.parity), QStringLiteral("Parität"));
    checkByte(ComPortCommand::SetStopSize, rfc2217StopSize(settings.stopBits), QStringLiteral("Stoppbits"));
    if (!refused.isEmpty()) {
        m_failureDetails = QStringLiteral("Sie stellt %1 ein.").arg(refused.join(QStringLiteral(", ")));
        return OpenFailure::LineRefused;
    }
    return OpenFailure::None;
}

bool TcpRemotePort::waitFor(const std::function<bool()> &done, int withinMs)
{
    const QDeadlineTimer deadline(withinMs);
    while (!done()) {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (!m_socket.waitForReadyRead(int(deadline.remainingTime())))
            return m_socket.state() == QAbstractSocket::ConnectedState;
        takeFromSocket();
    }
    return true;
}

void TcpRemotePort::close()
{
    if (m_open && m_socket.state() == QAbstractSocket::ConnectedState)
        drainOutput();
    m_open = false;
    m_socket.abort();
    m_data.clear();
}

// The last request must reach the server before the connection ends: a socket closed with
// bytes still in its send queue drops them.
void TcpRemotePort::drainOutput()
{
    const QDeadlineTimer deadline(WriteWithinMs);
    while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
#ifdef Q_OS_LINUX
    // Sent is not yet received: wait until the server has acknowledged every byte.
    int unacknowledged = 0;
    while (::ioctl(int(m_socket.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0
           && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
}

bool TcpRemotePort::isOpen() const
{
    return m_open;
}

bool TcpRemotePort::write(const QByteArray &bytes)
{
    if (!m_open || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    const QByteArray wire = m_telnet ? TelnetCodec::encodeData(bytes) : bytes;
    if (m_socket.write(wire) != wire.size())
        return false;
    // The caller blocks the event loop next: the bytes must reach the network now.
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(WriteWithinMs))
            return false;
    }
    return true;
}

bool TcpRemotePort::pollArrived()
{
    return waitArrived(0);
}

bool TcpRemotePort::waitArrived(int ms)
{
    if (!m_open)
        return false;
    const qint64 before = m_dataTakenIn;
    const QDeadlineTimer deadline(ms);
    if (m_socket.bytesAvailable() > 0)
        takeFromSocket();
    // Telnet's own bytes (a server's notification) wake the wait too: it goes on sleeping for the
    // board's until the time is up.
    while (m_dataTakenIn == before && m_socket.state() == QAbstractSocket::ConnectedState) {
        if (!m_socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        takeFromSocket();
        if (deadline.hasExpired())
            break;
    }
    return m_dataTakenIn > before;
}

QByteArray TcpRemotePort::readAll()
{
    return std::exchange(m_data, {});
}

bool TcpRemotePort::takeOverrun()
{
    return m_codec.takeOverrun();
}

QString TcpRemotePort::connectedTo() const
{
    if (!m_open)
        return {};
    const QHostAddress peer = m_socket.peerAddress();
    const QString host = peer.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(peer.toString())
                                                                          : peer.toString();
    return QStringLiteral("%1:%2").arg(host).arg(m_socket.peerPort());
}

void TcpRemotePort::takeFromSocket()
{
    const QByteArray received = m_socket.readAll();
    if (received.isEmpty())
        return;
    m_heardFromServer = true;
    const qsizetype before = m_data.size();
    if (m_telnet) {
        m_data += m_codec.decode(received);
        if (const QByteArray replies = m_codec.takeReplies(); !replies.isEmpty()) {
            m_socket.write(replies);
            m_socket.flush();
        }
    } else {
        m_data += received;
    }
    m_dataTakenIn += m_data.size() - before;
    if (m_open && m_data.size() > before && bytesArrived)
        bytesArrived();
}

void TcpRemotePort::onSocketError(QAbstractSocket::SocketError error)
{
    // Asking for what has arrived without waiting ends in a time-out when nothing has: no failure.
    if (error == QAbstractSocket::SocketTimeoutError)
        return;
    // A server that stops or drops this client: the link closes the port and the next command
    // connects again.
    if (m_open && failed)
        failed();
}

extern "C" Q_DECL_EXPORT RemotePort *velunkaMakeRemotePort(const NetworkAddress &address)
{
    return new TcpRemotePort(address);
}
