// The network module (velunka-network.so, velunka-network.dll), loaded once, on the first
// network port: beside the program (the build folder, the Windows zip) or in the installed
// library folder (../lib/velunka/modules from the program's folder).
#pragma once

#include "link/remoteport.h"

#include <QString>

#include <memory>

class NetworkModule
{
public:
    static const NetworkModule &instance();

    bool isLoaded() const { return m_make != nullptr; }
    // Why it is not loaded (where it was looked for, or the loader's error), after the cause.
    QString failure() const { return m_failure; }
    std::unique_ptr<RemotePort> makePort(const NetworkAddress &address) const;

private:
    NetworkModule();

    MakeRemotePortFunction m_make = nullptr;
    QString m_failure;
};
