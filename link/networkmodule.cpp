/*
 * Finds and loads the network module once, at the first call to instance(), and keeps from it only
 * the function that makes remote ports, or else a text saying why it is missing. Callers check
 * isLoaded before makePort, which calls that function without a check of its own.
 */
#include "link/networkmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

const NetworkModule &NetworkModule::instance()
{
    static const NetworkModule module;
    return module;
}

NetworkModule::NetworkModule()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList candidates{
        QDir(programFolder).filePath(QStringLiteral(VELUNKA_NETWORK_MODULE)),
        QDir(programFolder).filePath(QStringLiteral(VELUNKA_NETWORK_MODULE_INSTALLED "/" VELUNKA_NETWORK_MODULE)),
    };
    // Candidates are tried in order and the first file that exists decides: if its factory cannot
    // be resolved, the loader's error is kept and the installed folder is not tried.
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the ports it made live until the program ends.
        QLibrary library(path);
        if (auto make = reinterpret_cast<MakeRemotePortFunction>(library.resolve(VELUNKA_MAKE_REMOTE_PORT))) {
            m_make = make;
            return;
        }
        m_failure = library.errorString();
        return;
    }
    m_failure = QStringLiteral("Gesucht: %1.").arg(candidates.join(QStringLiteral(", ")));
}

std::unique_ptr<RemotePort> NetworkModule::makePort(const NetworkAddress &address) const
{
    return std::unique_ptr<RemotePort>(m_make(address));
}
