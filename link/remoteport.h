// The connection to a serial port server (ser2net) as the network module provides it: a plain
// interface with nothing but inline code, so that the module and the programs share no symbol
// and a program on a local port never loads the module, nor Qt Network and what it pulls in.
#pragma once

#include "link/linesettings.h"
#include "link/linkerrors.h"
#include "link/networkaddress.h"
#include "link/serialdevice.h"

#include <QByteArray>
#include <QString>

#include <functional>

class RemotePort
{
public:
    // Opening never blocks longer than these: 3 s to connect, 1 s for the server's answers to
    // the line settings.
    static constexpr int ConnectWithinMs = 3000;
    static constexpr int AnswerWithinMs = 1000;
    // The same bound as for a local device's writes.
    static constexpr int WriteWithinMs = SerialDevice::WriteWithinMs;

    virtual ~RemotePort() = default;

    virtual OpenFailure open(const LineSettings &settings, bool requestToSend) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray &bytes) = 0;
    // As SerialDevice's: whether the board's bytes arrived, without waiting or within `ms`;
    // bytesArrived is called before they return true. Telnet's own bytes are not the board's.
    virtual bool pollArrived() = 0;
    virtual bool waitArrived(int ms) = 0;
    virtual QByteArray readAll() = 0;
    // Whether the server reported an overrun since the last call.
    virtual bool takeOverrun() = 0;
    virtual QString openFailureDetails() const = 0;
    virtual QString connectedTo() const = 0;

    // Set by the device that owns the port: bytes are there to read; the connection failed
    // while the port was open.
    std::function<void()> bytesArrived;
    std::function<void()> failed;
};

// The one function the module exports, found by this name.
#define VELUNKA_MAKE_REMOTE_PORT "velunkaMakeRemotePort"
using MakeRemotePortFunction = RemotePort *(*)(const NetworkAddress &address);
