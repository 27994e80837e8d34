/*
 * Serves the serial device interface from a RemotePort that the network module makes for the
 * address given at construction. When the module did not load, m_port stays null and each method
 * gives a neutral answer instead: open reports NoNetworkModule, reads come back empty, and
 * openFailureDetails hands on the module's reason. The port's two callbacks are turned into this
 * object's Qt signals, so listeners connect to the device alone.
 */
#include "link/networkdevice.h"

#include "link/networkmodule.h"

NetworkDevice::NetworkDevice(NetworkAddress address, QObject *parent)
    : SerialDevice(parent), m_address(std::move(address))
{
    const NetworkModule &module = NetworkModule::instance();
    if (!module.isLoaded()) {
        m_moduleFailure = module.failure();
        return;
    }
    m_port = module.makePort(m_address);
    // The lambdas capture this; the device owns the port through m_port, so the port cannot
    // outlive the object they call back into.
    m_port->bytesArrived = [this] { emit bytesArrived(); };
    m_port->failed = [this] { emit failed(); };
}

NetworkDevice::~NetworkDevice() = default;

OpenFailure NetworkDevice::open(const QString &, const LineSettings &settings, bool requestToSend)
{
    return m_port ? m_port->open(settings, requestToSend) : OpenFailure::NoNetworkModule;
}

void NetworkDevice::close()
{
    if (m_port)
        m_port->close();
}

bool NetworkDevice::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool NetworkDevice::write(const QByteArray &bytes)
{
    return m_port && m_port->write(bytes);
}

bool NetworkDevice::pollArrived()
{
    return m_port && m_port->pollArrived();
}

bool NetworkDevice::waitArrived(int ms)
{
    return m_port && m_port->waitArrived(ms);
}

QByteArray NetworkDevice::readAll()
{
    return m_port ? m_port->readAll() : QByteArray();
}

SerialDevice::DataLoss NetworkDevice::takeDataLoss()
{
    DataLoss loss;
    loss.overrun = m_port && m_port->takeOverrun();
    return loss;
}

QString NetworkDevice::openFailureDetails() const
{
    return m_port ? m_port->openFailureDetails() : m_moduleFailure;
}

QString NetworkDevice::connectedTo() const
{
    return m_port ? m_port->connectedTo() : QString();
}
