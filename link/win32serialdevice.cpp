#include "link/win32serialdevice.h"

#include <QDeadlineTimer>

#include <windows.h>

#include <utility>

namespace {

// Windows has no event for bytes arriving at a port opened without overlapped I/O, and Qt's own
// event-driven reading fails under wine. So while the port is open, the driver's input queue is
// looked at every ArrivalCheckMs: bytes that come while the panel is idle reach the link within
// that time, as QSerialPort's readyRead brings them on Linux, and an idle flood is found by the
// link's buffer running full or by the driver's CE_RXOVER. The cost is one ClearCommError call
// per check (microseconds), ten times a second, only while the port is open.
constexpr int ArrivalCheckMs = 100;
// One read takes up to this much; the link asks again while more is there.
constexpr DWORD ReadChunk = 32 * 1024;

HANDLE handleOf(Qt::HANDLE handle)
{
    return static_cast<HANDLE>(handle);
}

BYTE win32Parity(LineSettings::Parity parity)
{
    switch (parity) {
    case LineSettings::NoParity: return NOPARITY;
    case LineSettings::EvenParity: return EVENPARITY;
    case LineSettings::OddParity: return ODDPARITY;
    case LineSettings::MarkParity: return MARKPARITY;
    case LineSettings::SpaceParity: return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE win32StopBits(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::OneStop: return ONESTOPBIT;
    case LineSettings::OneAndHalfStop: return ONE5STOPBITS;
    case LineSettings::TwoStop: return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

// The same causes as on Linux: a missing port, a port that another program has open (Windows
// opens COM ports exclusively and says "access denied" then), and anything else that is no port.
OpenFailure classifyOpenFailure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        return OpenFailure::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return OpenFailure::InUse;
    case ERROR_FILENAME_EXCED_RANGE:
        return OpenFailure::NameTooLong;
    default:
        return OpenFailure::NotSerial;
    }
}

} // namespace

std::unique_ptr<SerialDevice> makeSerialDevice()
{
    return std::make_unique<Win32SerialDevice>();
}

Win32SerialDevice::Win32SerialDevice(QObject *parent)
    : SerialDevice(parent), m_handle(INVALID_HANDLE_VALUE)
{
    m_arrivalCheck.setInterval(ArrivalCheckMs);
    connect(&m_arrivalCheck, &QTimer::timeout, this, [this] { pollArrived(); });
}

Win32SerialDevice::~Win32SerialDevice()
{
    close();
}

QString Win32SerialDevice::win32DevicePath(const QString &device)
{
    if (device.startsWith(QLatin1String("\\\\.\\")))
        return device;
    return QStringLiteral("\\\\.\\") + device;
}

OpenFailure Win32SerialDevice::open(const QString &device, const LineSettings &settings, bool requestToSend)
{
    close();
    const std::wstring path = win32DevicePath(device).toStdWString();
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return classifyOpenFailure(::GetLastError());

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts{};
    // A read returns at once with what has arrived; a write gives up after WriteWithinMs.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = DWORD(SerialDevice::WriteWithinMs);
    bool configured = ::GetCommState(handle, &dcb);
    if (configured) {
        dcb.BaudRate = DWORD(settings.baudRate);
        dcb.ByteSize = BYTE(settings.dataBits);
        dcb.Parity = win32Parity(settings.parity);
        dcb.StopBits = win32StopBits(settings.stopBits);
        dcb.fBinary = TRUE;
        dcb.fParity = settings.parity != LineSettings::NoParity;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = requestToSend ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        // Errors must not stop reading until they are cleared: the link collects them itself.
        dcb.fAbortOnError = FALSE;
        configured = ::SetCommState(handle, &dcb) && ::SetCommTimeouts(handle, &timeouts);
    }
    if (!configured) {
        // A file or a device that takes no line settings: no serial port.
        ::CloseHandle(handle);
        return OpenFailure::NotSerial;
    }
    // A real port receives nothing while it is closed: what a device queued before is stale.
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_RXABORT);
    m_handle = handle;
    queryDevice();
    m_loss = {};
    m_arrivalCheck.start();
    return OpenFailure::None;
}

void Win32SerialDevice::close()
{
    m_arrivalCheck.stop();
    if (m_handle != INVALID_HANDLE_VALUE) {
        drainOutput();
        ::CloseHandle(handleOf(m_handle));
        m_handle = INVALID_HANDLE_VALUE;
    }
}

// A request takes 7 ms on the wire at 9600 baud: a port closed before it has left the UART cuts
// it off.
void Win32SerialDevice::drainOutput()
{
    const QDeadlineTimer deadline(WriteWithinMs);
    DWORD errors = 0;
    COMSTAT status{};
    while (::ClearCommError(handleOf(m_handle), &errors, &status) && status.cbOutQue > 0) {
        if (deadline.hasExpired())
            return; // a line that does not empty (a stuck adapter) must not hold the close
        ::Sleep(1);
    }
    // The driver's queue is empty; this waits until the driver has handed the rest to the UART.
    ::FlushFileBuffers(handleOf(m_handle));
}

bool Win32SerialDevice::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

bool Win32SerialDevice::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(handleOf(m_handle), bytes.constData() + done, DWORD(bytes.size() - done), &written, nullptr)) {
            deviceFailed();
            return false;
        }
        if (written == 0)
            return false; // the write timed out: the device takes nothing
        done += written;
    }
    return true;
}

bool Win32SerialDevice::pollArrived()
{
    if (!isOpen())
        return false;
    if (queryDevice() <= 0)
        return false;
    emit bytesArrived();
    return true;
}

QByteArray Win32SerialDevice::readAll()
{
    QByteArray arrived;
    if (!isOpen())
        return arrived;
    const qint64 waiting = queryDevice();
    if (waiting <= 0)
        return arrived;
    arrived.resize(qsizetype(qMin<qint64>(waiting, ReadChunk)));
    DWORD got = 0;
    if (!::ReadFile(handleOf(m_handle), arrived.data(), DWORD(arrived.size()), &got, nullptr)) {
        deviceFailed();
        return {};
    }
    arrived.resize(got);
    return arrived;
}

SerialDevice::DataLoss Win32SerialDevice::takeDataLoss()
{
    if (isOpen())
        queryDevice();
    return std::exchange(m_loss, DataLoss{});
}

qint64 Win32SerialDevice::queryDevice()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handleOf(m_handle), &errors, &status)) {
        deviceFailed();
        return -1;
    }
    if (errors & CE_OVERRUN)
        m_loss.overrun = true;
    if (errors & CE_RXOVER)
        m_loss.receiveOverflow = true;
    return qint64(status.cbInQue);
}

void Win32SerialDevice::deviceFailed()
{
    // The link closes the port from the event loop; until then nothing more is asked of it.
    m_arrivalCheck.stop();
    emit failed();
}
