// Debian's ser2net serving a device on 127.0.0.1, as a rig's small machine serves its board: raw
// TCP or Telnet with RFC 2217, one client at a time, with a configuration written for each test.
// Never the system's own service.
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

class Ser2NetFixture
{
public:
    enum class Mode { Raw, Rfc2217 };

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("ser2net")).isEmpty(); }

    // A port that nothing listens on right now.
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    Ser2NetFixture(QString device, Mode mode) : m_device(std::move(device)), m_mode(mode), m_port(freePort()) {}
    ~Ser2NetFixture() { stop(); }

    quint16 port() const { return m_port; }
    // The port as the programs take it: "socket://127.0.0.1:40123".
    QString url() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_mode == Mode::Raw ? QStringLiteral("socket") : QStringLiteral("rfc2217")).arg(m_port);
    }

    // Starts ser2net and waits until it takes connections; false (with the reason in log()) if it
    // does not within five seconds.
    bool start()
    {
        const QString config = m_folder.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The device starts at 9600n81, so that only the client's requests can bring it to 57600.
        const QString accepter = m_mode == Mode::Raw ? QStringLiteral("tcp,127.0.0.1,%1") : QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1");
        file.write(QStringLiteral("%YAML 1.1\n---\n"
                                  "connection: &board\n"
                                  "  accepter: %1\n"
                                  "  connector: serialdev,%2,9600n81,local\n"
                                  "  options:\n"
                                  "    max-connections: 1\n")
                       .arg(accepter.arg(m_port), m_device)
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -n: in the foreground, so that the test owns the process; -u: no UUCP lock files.
        m_process.start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config});
        if (!m_process.waitForStarted(5000))
            return false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(100)) {
                probe.abort();
                // The probe's connection must be over on ser2net's side before a client comes.
                QTest::qWait(100);
                return true;
            }
            if (m_process.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString log() { return QString::fromUtf8(m_process.readAll()); }

private:
    QTemporaryDir m_folder;
    QString m_device;
    Mode m_mode;
    quint16 m_port;
    QProcess m_process;
};
