// The panel's serial port to the PIO board: opens and closes the line, hands requests to the
// device and takes in what the device sends, on the platform's SerialDevice. Failures are raised
// as VelunkaError.
#pragma once

#include "link/linesettings.h"
#include "link/linkerrors.h"
#include "link/portchoice.h"
#include "link/portnaming.h"
#include "link/serialdevice.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <memory>

// Why a link closed when the panel itself closed it: the log and the status area say so.
inline const QString ClosedByPanel = QStringLiteral("vom Panel geschlossen");
// Why a link closed as its program ended, for the log.
inline const QString ClosedAtProgramEnd = QStringLiteral("Programmende");

class SerialLink : public QObject
{
    Q_OBJECT

public:
    explicit SerialLink(PortNamer portNamer = classicPortDevice, QObject *parent = nullptr);
    ~SerialLink() override;

    void setPort(const PortChoice &choice);
    void setLineSettings(const QString &text);
    bool isOpen() const;
    // Opening an open link or closing a closed one does nothing.
    void setOpen(bool open);
    // Closes an open link and says why in the closed signal; does nothing to a closed one.
    void closeBecause(const QString &reason);
    void writeOutput(const QByteArray &bytes);
    // The fixed wait after a request, counted from the moment the request was handed to the
    // device: first whatever the link's followers do in it (waitingForReply), then asleep for the
    // rest. Work done inside the wait does not lengthen it, so the reply is read when it is due.
    void waitSinceRequest(std::chrono::milliseconds wait);
    // The same wait, ended early once `enough` bytes have come in since the last reading: for a
    // caller that takes the reply as soon as it is whole (velunka-cli and test plans).
    void waitSinceRequestFor(qsizetype enough, std::chrono::milliseconds wait);
    // Every byte received and not yet read, as it came off the line.
    QByteArray readInput();
    // Drops every byte received and not yet read, for a caller that takes only the reply to its
    // own next request (velunka-cli; the panel reads the line as it stands). Says how many in
    // inputDropped when there were any.
    void dropInput();

    // For the status area.
    int portNumber() const { return m_choice.portNumber(); } // 0 for a device given by name
    const PortChoice &port() const { return m_choice; }
    QString deviceName() const { return m_deviceName; }
    // For a port on another machine, once open: the address connected to ("127.0.0.1:2013").
    QString connectedTo() const;
    QString lineSettingsText() const { return m_lineSettingsText; }
    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    QByteArray lastRequest() const { return m_lastRequest; }
    QByteArray lastReply() const { return m_lastReply; }
    OpenFailure lastOpenFailure() const { return m_lastOpenFailure; }
    // Why the last open failed, in words (empty while none has failed since the last open).
    QString lastOpenFailureText() const { return m_lastOpenFailureText; }
    // The device failed while open and the link closed itself.
    bool lostDevice() const { return m_lostDevice; }

signals:
    // Raised queued, from the event loop, never from inside an operation.
    void commEvent(std::int32_t code);
    // Anything that the status area shows has changed.
    void statusChanged();
    // What went over the line, for a log of the exchanges.
    void opened(const QString &device, const QString &lineSettings);
    void openFailed(const QString &cause);
    void requestWritten(const QByteArray &bytes);
    // The wait for the reply has begun; the event loop stands still until it is over.
    void waitingForReply();
    void replyRead(const QByteArray &bytes);
    void inputDropped(qsizetype count);
    void closed(const QString &reason);

private:
    void openPort();
    // The device for the chosen port's kind: a local serial port or a connection to its address.
    void useDeviceFor(const PortChoice &choice);
    void replaceDevice(std::unique_ptr<SerialDevice> device);
    void closePort(const QString &reason);
    void takeIn();
    void takeInPendingFromDevice();
    // Everything received and not yet read, taken from the link (raises on a closed or failed port).
    QByteArray takeAllReceived();
    void checkDeviceOverruns();
    void raiseEvent(std::int32_t code);
    void onPortError();
    [[noreturn]] void failOpen(OpenFailure cause);

    PortNamer m_portNamer;
    std::unique_ptr<SerialDevice> m_port;
    PortChoice m_choice;
    QString m_deviceName;
    QString m_lineSettingsText;
    LineSettings m_lineSettings;

    QByteArray m_pending;            // received, not yet read; at most the input buffer's size
    bool m_overflowReported = false; // one overflow event until the buffer is read again
    bool m_deviceFailed = false;     // a read or write error since the last operation
    quint64 m_openGeneration = 0;    // counts closes, so a late self-close can't hit a new open
    bool m_lostDevice = false;

    std::chrono::steady_clock::time_point m_requestHandedOver;
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
    QByteArray m_lastRequest;
    QByteArray m_lastReply;
    OpenFailure m_lastOpenFailure = OpenFailure::None;
    QString m_lastOpenFailureText;
};
