#include "seriallink.h"

#include "commevents.h"
#include "portholder.h"
#include "storedsettings.h"

#include <QFileInfo>
#include <QMetaObject>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
// Handing a 7-byte request to the driver takes microseconds; this bounds a stuck device.
constexpr int WriteTimeoutMs = 1000;
// Each read from the device takes up to 32 KiB; a few rounds empty any driver buffer, and the
// bound keeps a device that never stops sending from holding readInput forever.
constexpr int MaxDrainRounds = 8;
}

SerialLink::SerialLink(PortNamer portNamer, QObject *parent)
    : QObject(parent),
      m_portNamer(std::move(portNamer)),
      m_choice(PortChoice::number(storedLinkSettings.commPort)),
      m_deviceName(m_choice.devicePath(m_portNamer)),
      m_lineSettingsText(QString::fromLatin1(storedLinkSettings.settings)),
      m_lineSettings(parseLineSettings(m_lineSettingsText))
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::takeIn);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

SerialLink::~SerialLink() = default;

void SerialLink::setPortNumber(int portNumber)
{
    setPort(PortChoice::number(portNumber));
}

void SerialLink::setPortName(const QString &device)
{
    setPort(PortChoice::device(device));
}

void SerialLink::setPort(const PortChoice &choice)
{
    m_deviceName = choice.devicePath(m_portNamer);
    m_choice = choice;
    emit statusChanged();
}

void SerialLink::setLineSettings(const QString &text)
{
    m_lineSettings = parseLineSettings(text);
    m_lineSettingsText = text;
    emit statusChanged();
}

bool SerialLink::isOpen() const
{
    return m_port.isOpen();
}

void SerialLink::setOpen(bool open)
{
    if (open == m_port.isOpen())
        return;
    if (open)
        openPort();
    else
        closePort(QStringLiteral("vom Panel geschlossen"));
}

void SerialLink::closeBecause(const QString &reason)
{
    if (m_port.isOpen())
        closePort(reason);
}

void SerialLink::openPort()
{
    m_port.setPortName(m_deviceName);
    m_port.setBaudRate(m_lineSettings.baudRate);
    m_port.setParity(m_lineSettings.parity);
    m_port.setDataBits(m_lineSettings.dataBits);
    m_port.setStopBits(m_lineSettings.stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // The link keeps its own bounded input buffer and empties QSerialPort's into it at once.
    m_port.setReadBufferSize(0);

    if (!m_port.open(QIODevice::ReadWrite)) {
        const OpenFailure cause = classifyOpenFailure(m_port.error());
        m_port.clearError();
        failOpen(cause);
    }
    if (!lockExclusively()) {
        m_port.close();
        failOpen(OpenFailure::InUse);
    }
    // Some devices (pseudo-terminals among them) have no modem lines; RTS then simply stays off.
    m_port.setRequestToSend(storedLinkSettings.rtsEnable);
    // A real port receives nothing while it is closed: what a device queued before is stale.
    m_port.clear(QSerialPort::Input);
    m_port.clearError();

    m_pending.clear();
    m_overflowReported = false;
    m_deviceFailed = false;
    m_lastOpenFailure = OpenFailure::None;
    m_lastOpenFailureText.clear();
    m_lostDevice = false;
    m_overrunsSeen = -1;
    checkDeviceOverruns();
    emit statusChanged();
    emit opened(m_deviceName, m_lineSettingsText);
}

// What the closed port leaves in the link's buffer is never read: the next open starts afresh.
void SerialLink::closePort(const QString &reason)
{
    m_port.close();
    ++m_openGeneration;
    emit statusChanged();
    emit closed(reason);
}

void SerialLink::writeOutput(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        throw LinkError::portNotOpen();

    m_deviceFailed = false;
    m_port.clearError();
    const qint64 accepted = m_port.write(bytes);
    // QSerialPort writes from the event loop; the caller is about to block it, so the bytes
    // must reach the driver now.
    bool handedOver = accepted == bytes.size();
    while (handedOver && m_port.bytesToWrite() > 0)
        handedOver = m_port.waitForBytesWritten(WriteTimeoutMs);
    if (!handedOver || m_deviceFailed) {
        emit statusChanged();
        throw LinkError::writeFailed(m_deviceName);
    }
    m_bytesSent += bytes.size();
    m_lastRequest = bytes;
    emit statusChanged();
    emit requestWritten(bytes);
}

QByteArray SerialLink::readInput()
{
    if (!m_port.isOpen())
        throw LinkError::portNotOpen();

    m_deviceFailed = false;
    takeInPendingFromDevice();
    if (m_deviceFailed)
        throw LinkError::readFailed(m_deviceName);

    const QByteArray received = std::exchange(m_pending, {});
    m_lastReply = received;
    m_overflowReported = false;
    emit statusChanged();
    emit replyRead(received);
    return received;
}

// The caller may have blocked the event loop since the bytes came, so QSerialPort has not seen
// them yet: ask the device directly for what it holds.
void SerialLink::takeInPendingFromDevice()
{
    for (int round = 0; round < MaxDrainRounds; ++round) {
        if (!m_port.waitForReadyRead(0))
            break;
    }
    takeIn();
}

void SerialLink::takeIn()
{
    const QByteArray arrived = m_port.readAll();
    if (arrived.isEmpty())
        return;
    m_bytesReceived += arrived.size();

    const qsizetype room = storedLinkSettings.inputBufferSize - m_pending.size();
    if (arrived.size() > room) {
        m_pending.append(arrived.left(room));
        if (!m_overflowReported) {
            m_overflowReported = true;
            raiseEvent(CommEventCode::ReceiveOverflow);
        }
    } else {
        m_pending.append(arrived);
    }
    checkDeviceOverruns();
    emit statusChanged();
}

void SerialLink::checkDeviceOverruns()
{
#if defined(Q_OS_LINUX)
    serial_icounter_struct counters{};
    if (::ioctl(m_port.handle(), TIOCGICOUNT, &counters) != 0)
        return; // the device keeps no such counters (a pseudo-terminal, a USB adapter)
    const qint64 overruns = qint64(counters.overrun) + qint64(counters.buf_overrun);
    if (m_overrunsSeen >= 0 && overruns > m_overrunsSeen)
        raiseEvent(CommEventCode::Overrun);
    m_overrunsSeen = overruns;
#endif
}

void SerialLink::raiseEvent(std::int32_t code)
{
    QMetaObject::invokeMethod(
        this,
        [this, code] { emit commEvent(code); },
        Qt::QueuedConnection);
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError: {
        // A vanished device stays readable forever (a hung-up terminal reads as end of file),
        // and QSerialPort would keep waking up for it: close the port once the current
        // operation has returned, unless the panel has closed and reopened it by then.
        m_deviceFailed = true;
        const quint64 generation = m_openGeneration;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_openGeneration && m_port.isOpen()) {
                    m_lostDevice = true;
                    closePort(QStringLiteral("die Verbindung zum Gerät ist abgebrochen"));
                }
            },
            Qt::QueuedConnection);
        emit statusChanged();
        break;
    }
    default:
        break;
    }
}

bool SerialLink::lockExclusively()
{
#ifdef Q_OS_UNIX
    // TIOCEXCL does not hold back root, and a lock file not a second open by this program, so
    // take an advisory lock on the device too.
    return ::flock(m_port.handle(), LOCK_EX | LOCK_NB) == 0;
#else
    return true; // Windows opens COM ports exclusively by itself
#endif
}

void SerialLink::failOpen(OpenFailure cause)
{
    m_lastOpenFailure = cause;
    const QString holder = cause == OpenFailure::InUse ? describePortHolder(m_deviceName) : QString();
    m_lastOpenFailureText = openFailureText(cause, m_deviceName, holder);
    emit statusChanged();
    emit openFailed(m_lastOpenFailureText);
    throw LinkError::openFailed(m_lastOpenFailureText);
}

// Looks at the device by the path the panel gave, never by QSerialPort's short name ("ttyS2"),
// which would be looked up in the current folder.
OpenFailure SerialLink::classifyOpenFailure(QSerialPort::SerialPortError error) const
{
    const QString device = m_deviceName;
    const QFileInfo info(device);
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return info.exists() ? OpenFailure::NotSerial : OpenFailure::NotFound;
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        // Qt reports a busy or locked port as a permission error too.
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
            return errno == ENOENT ? OpenFailure::NotFound : OpenFailure::NoPermission;
#endif
        return OpenFailure::InUse;
    default:
        return info.exists() ? OpenFailure::NotSerial : OpenFailure::NotFound;
    }
}
