#include "link/qserialdevice.h"

#include "link/portholder.h"

#include <QDeadlineTimer>
#include <QFile>

#include <chrono>
#include <thread>

// Built for Linux only; Windows has its own device (win32serialdevice.cpp).
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// LineSettings keeps QSerialPort's values, so they pass through as they are.
static_assert(int(LineSettings::NoParity) == QSerialPort::NoParity && int(LineSettings::EvenParity) == QSerialPort::EvenParity
              && int(LineSettings::OddParity) == QSerialPort::OddParity && int(LineSettings::SpaceParity) == QSerialPort::SpaceParity
              && int(LineSettings::MarkParity) == QSerialPort::MarkParity);
static_assert(int(LineSettings::Data5) == QSerialPort::Data5 && int(LineSettings::Data8) == QSerialPort::Data8);
static_assert(int(LineSettings::OneStop) == QSerialPort::OneStop && int(LineSettings::OneAndHalfStop) == QSerialPort::OneAndHalfStop
              && int(LineSettings::TwoStop) == QSerialPort::TwoStop);

std::unique_ptr<SerialDevice> makeSerialDevice()
{
    return std::make_unique<QSerialDevice>();
}

QSerialDevice::QSerialDevice(QObject *parent) : SerialDevice(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialDevice::bytesArrived);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QSerialDevice::onPortError);
}

OpenFailure QSerialDevice::open(const QString &device, const LineSettings &settings, bool requestToSend)
{
    m_port.setPortName(device);
    m_port.setBaudRate(settings.baudRate);
    m_port.setParity(static_cast<QSerialPort::Parity>(settings.parity));
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    m_port.setStopBits(static_cast<QSerialPort::StopBits>(settings.stopBits));
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // The link keeps its own bounded input buffer and empties QSerialPort's into it at once.
    m_port.setReadBufferSize(0);

    if (!m_port.open(QIODevice::ReadWrite)) {
        const OpenFailure cause = classifyOpenFailure(device, m_port.error());
        m_port.clearError();
        return cause;
    }
    if (!lockExclusively()) {
        m_port.close();
        return OpenFailure::InUse;
    }
    // Some devices (pseudo-terminals among them) have no modem lines; RTS then simply stays off.
    m_port.setRequestToSend(requestToSend);
    // A real port receives nothing while it is closed: what a device queued before is stale.
    m_port.clear(QSerialPort::Input);
    m_port.clearError();

    m_overrunsSeen = -1;
    takeDataLoss(); // the counters as they stand now are the baseline
    return OpenFailure::None;
}

void QSerialDevice::close()
{
    if (!m_port.isOpen())
        return;
    drainOutput();
    closeKeepingLineSettings();
}

// A request takes 7 ms on the wire at 9600 baud: closing or changing the line before it has left
// the UART turns its end into noise.
void QSerialDevice::drainOutput()
{
    const QDeadlineTimer deadline(WriteWithinMs);
    while (m_port.bytesToWrite() > 0 && m_port.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    const int handle = m_port.handle();
    int queued = 0;
    while (::ioctl(handle, TIOCOUTQ, &queued) == 0 && queued > 0) {
        if (deadline.hasExpired())
            return; // a line that does not empty (a stuck adapter) must not hold the close
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The driver's queue is empty; this waits out the UART's own buffer and shift register.
    ::tcdrain(handle);
}

// Qt puts back, as it closes a port, the settings the device had before it was opened. A far
// end that reads the last request only after the close (the board on a pseudo-terminal, a serial
// port server) would find the line at those; a UART could switch in the middle of a byte. The
// line keeps the link's settings instead: Qt 6 has no switch for it, so Qt's own close works on
// a stand-in for the port's descriptor, and the port's descriptor is closed here.
void QSerialDevice::closeKeepingLineSettings()
{
    const int handle = m_port.handle();
    const int port = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    const int standIn = port >= 0 ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    const bool replaced = standIn >= 0 && ::dup3(standIn, handle, O_CLOEXEC) == handle;
    if (standIn >= 0)
        ::close(standIn);
    m_port.close();
    m_port.clearError();
    if (port >= 0) {
        // Qt's end of the exclusive use went to the stand-in; the flock goes with the descriptor.
        if (replaced)
            ::ioctl(port, TIOCNXCL);
        ::close(port);
    }
}

bool QSerialDevice::isOpen() const
{
    return m_port.isOpen();
}

bool QSerialDevice::write(const QByteArray &bytes)
{
    m_port.clearError();
    const qint64 accepted = m_port.write(bytes);
    // QSerialPort writes from the event loop; the caller is about to block it, so the bytes
    // must reach the driver now.
    bool handedOver = accepted == bytes.size();
    while (handedOver && m_port.bytesToWrite() > 0)
        handedOver = m_port.waitForBytesWritten(WriteWithinMs);
    return handedOver;
}

bool QSerialDevice::pollArrived()
{
    return m_port.waitForReadyRead(0);
}

bool QSerialDevice::waitArrived(int ms)
{
    return m_port.waitForReadyRead(ms);
}

QByteArray QSerialDevice::readAll()
{
    return m_port.readAll();
}

SerialDevice::DataLoss QSerialDevice::takeDataLoss()
{
    DataLoss loss;
    serial_icounter_struct counters{};
    if (::ioctl(m_port.handle(), TIOCGICOUNT, &counters) != 0)
        return loss; // the device keeps no such counters (a pseudo-terminal, a USB adapter)
    const qint64 overruns = qint64(counters.overrun) + qint64(counters.buf_overrun);
    loss.overrun = m_overrunsSeen >= 0 && overruns > m_overrunsSeen;
    m_overrunsSeen = overruns;
    return loss;
}

void QSerialDevice::onPortError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        emit failed();
        break;
    default:
        break;
    }
}

bool QSerialDevice::lockExclusively()
{
    // TIOCEXCL does not hold back root, and a lock file not a second open by this program, so
    // take an advisory lock on the device too.
    return ::flock(m_port.handle(), LOCK_EX | LOCK_NB) == 0;
}

// Looks at the device by the path the link opens, which is absolute (see namedPortDevice), so
// that Qt opens and this judges the same file. Qt reports a name too long, a lock file it could
// not take, a busy device and one without permission all alike, so the cause is found here.
OpenFailure QSerialDevice::classifyOpenFailure(const QString &device, QSerialPort::SerialPortError error) const
{
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        switch (errno) {
        case ENAMETOOLONG:
            return OpenFailure::NameTooLong;
        case EACCES:
            return OpenFailure::NoPermission; // a folder on the way that this user may not enter
        default:
            return OpenFailure::NotFound;
        }
    }
    // Qt locks the device with a file named after its path before it opens it.
    if (!portLockFileNameFits(device))
        return OpenFailure::NameTooLong;
    if (error != QSerialPort::PermissionError)
        return OpenFailure::NotSerial;
    // A lock file that is still there is another program's, which Qt could not take or remove.
    if (findPortLockFile(device))
        return OpenFailure::InUse;
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return OpenFailure::NoPermission;
    return OpenFailure::InUse;
}
