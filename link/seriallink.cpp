#include "link/seriallink.h"

#include "link/commevents.h"
#include "link/networkdevice.h"
#include "link/portholder.h"
#include "link/storedsettings.h"

#include <QMetaObject>

#include <thread>
#include <utility>

namespace {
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
    replaceDevice(makeSerialDevice());
}

// A local device serves every port on this machine and is kept; a network device serves its own
// address alone.
void SerialLink::useDeviceFor(const PortChoice &choice)
{
    const auto *network = qobject_cast<const NetworkDevice *>(m_port.get());
    if (const NetworkAddress *address = choice.networkAddress()) {
        if (!network || network->address() != *address)
            replaceDevice(std::make_unique<NetworkDevice>(*address));
    } else if (network) {
        replaceDevice(makeSerialDevice());
    }
}

void SerialLink::replaceDevice(std::unique_ptr<SerialDevice> device)
{
    if (m_port)
        m_port->close();
    m_port = std::move(device);
    connect(m_port.get(), &SerialDevice::bytesArrived, this, &SerialLink::takeIn);
    connect(m_port.get(), &SerialDevice::failed, this, &SerialLink::onPortError);
}

QString SerialLink::connectedTo() const
{
    return m_port->connectedTo();
}

SerialLink::~SerialLink() = default;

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
    return m_port->isOpen();
}

void SerialLink::setOpen(bool open)
{
    if (open == m_port->isOpen())
        return;
    if (open)
        openPort();
    else
        closePort(ClosedByPanel);
}

void SerialLink::closeBecause(const QString &reason)
{
    if (m_port->isOpen())
        closePort(reason);
}

void SerialLink::openPort()
{
    useDeviceFor(m_choice);
    // The device takes the port for this program alone and drops what was queued before.
    const OpenFailure cause = m_port->open(m_deviceName, m_lineSettings, storedLinkSettings.rtsEnable);
    if (cause != OpenFailure::None)
        failOpen(cause);

    m_pending.clear();
    m_overflowReported = false;
    m_deviceFailed = false;
    m_lastOpenFailure = OpenFailure::None;
    m_lastOpenFailureText.clear();
    m_lostDevice = false;
    emit statusChanged();
    const QString peer = m_port->connectedTo();
    emit opened(peer.isEmpty() ? m_deviceName : QStringLiteral("%1 (%2)").arg(m_deviceName, peer), m_lineSettingsText);
}

// What the closed port leaves in the link's buffer is never read: the next open starts afresh.
void SerialLink::closePort(const QString &reason)
{
    m_port->close();
    ++m_openGeneration;
    emit statusChanged();
    emit closed(reason);
}

void SerialLink::writeOutput(const QByteArray &bytes)
{
    if (!m_port->isOpen())
        throw LinkError::portNotOpen();

    m_deviceFailed = false;
    // The caller is about to block the event loop, so the bytes must reach the driver now.
    const bool handedOver = m_port->write(bytes);
    m_requestHandedOver = std::chrono::steady_clock::now();
    if (!handedOver || m_deviceFailed) {
        emit statusChanged();
        throw LinkError::writeFailed(m_deviceName);
    }
    m_bytesSent += bytes.size();
    m_lastRequest = bytes;
    emit statusChanged();
    emit requestWritten(bytes);
}

void SerialLink::waitSinceRequest(std::chrono::milliseconds wait)
{
    emit waitingForReply();
    std::this_thread::sleep_until(m_requestHandedOver + wait);
}

void SerialLink::waitSinceRequestFor(qsizetype enough, std::chrono::milliseconds wait)
{
    emit waitingForReply();
    const auto due = m_requestHandedOver + wait;
    m_deviceFailed = false;
    while (m_port->isOpen() && !m_deviceFailed) {
        takeInPendingFromDevice();
        if (m_pending.size() >= enough)
            return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        m_port->waitArrived(int(left.count()));
    }
    // A failed device is raised by the reading that follows; the wait runs out as the panel's does.
    std::this_thread::sleep_until(due);
}

QByteArray SerialLink::takeAllReceived()
{
    if (!m_port->isOpen())
        throw LinkError::portNotOpen();

    m_deviceFailed = false;
    takeInPendingFromDevice();
    if (m_deviceFailed)
        throw LinkError::readFailed(m_deviceName);

    m_overflowReported = false;
    return std::exchange(m_pending, {});
}

QByteArray SerialLink::readInput()
{
    const QByteArray received = takeAllReceived();
    m_lastReply = received;
    emit statusChanged();
    emit replyRead(received);
    return received;
}

void SerialLink::dropInput()
{
    const qsizetype count = takeAllReceived().size();
    if (count > 0) {
        emit statusChanged();
        emit inputDropped(count);
    }
}

// The caller may have blocked the event loop since the bytes came, so the device has not
// announced them yet: ask it directly for what it holds.
void SerialLink::takeInPendingFromDevice()
{
    for (int round = 0; round < MaxDrainRounds; ++round) {
        if (!m_port->pollArrived())
            break;
    }
    takeIn();
}

void SerialLink::takeIn()
{
    const QByteArray arrived = m_port->readAll();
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
    const SerialDevice::DataLoss loss = m_port->takeDataLoss();
    if (loss.overrun)
        raiseEvent(CommEventCode::Overrun);
    // The device's own input queue ran full (Windows tells so): the same loss as the link's.
    if (loss.receiveOverflow && !m_overflowReported) {
        m_overflowReported = true;
        raiseEvent(CommEventCode::ReceiveOverflow);
    }
}

void SerialLink::raiseEvent(std::int32_t code)
{
    QMetaObject::invokeMethod(
        this,
        [this, code] { emit commEvent(code); },
        Qt::QueuedConnection);
}

void SerialLink::onPortError()
{
    // A vanished device stays readable forever (a hung-up terminal reads as end of file),
    // and the device would keep waking up for it: close the port once the current
    // operation has returned, unless the panel has closed and reopened it by then.
    m_deviceFailed = true;
    const quint64 generation = m_openGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_openGeneration && m_port->isOpen()) {
                m_lostDevice = true;
                closePort(QStringLiteral("die Verbindung zum Gerät ist abgebrochen"));
            }
        },
        Qt::QueuedConnection);
    emit statusChanged();
}

void SerialLink::failOpen(OpenFailure cause)
{
    m_lastOpenFailure = cause;
    // A port on another machine is named by its host and port, as the network knows it.
    const NetworkAddress *address = m_choice.networkAddress();
    const QString details = address ? m_port->openFailureDetails() : describeOpenFailure(cause, m_deviceName);
    m_lastOpenFailureText = openFailureText(cause, address ? address->hostAndPort() : m_deviceName, details);
    emit statusChanged();
    emit openFailed(m_lastOpenFailureText);
    throw LinkError::openFailed(m_lastOpenFailureText);
}
