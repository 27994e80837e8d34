// A desktop session of the tests' own, as a screen reader finds one: an Xvfb, a session bus on it
// (where at-spi2-core's accessibility bus comes up on demand), the environment a program started
// in that session has, and velunka-atspi-reader run in it. Ended with the object.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

// The first line a process writes, or nothing within the time.
inline QString firstLineOf(QProcess &process, int timeoutMs)
{
    QByteArray text;
    QElapsedTimer clock;
    clock.start();
    while (!text.contains('\n') && clock.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        text += process.readAllStandardOutput();
    }
    return QString::fromLocal8Bit(text.left(text.indexOf('\n'))).trimmed();
}

inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

struct ReaderRun
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

class DesktopSession
{
public:
    // `reader` is velunka-atspi-reader.
    explicit DesktopSession(QString reader) : m_reader(std::move(reader)) {}
    ~DesktopSession()
    {
        stopProcess(m_sessionBus); // the accessibility bus and its registry end with it
        stopProcess(m_xServer);
    }
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // What a program started in the session has.
    const QProcessEnvironment &environment() const { return m_environment; }

    // Starts the session, its programs with their configuration in `configFolder`; gives why that
    // failed, or nothing. A failure that starts with "the reader failed" is the reader's own.
    QString start(const QString &configFolder)
    {
        for (const char *program : {"Xvfb", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                return QStringLiteral("no %1 here (scripts/install-deps installs it)").arg(QLatin1String(program));
        if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service")))
            return QStringLiteral("no accessibility bus service here: at-spi2-core is missing (scripts/install-deps installs it)");

        m_xServer.setProcessChannelMode(QProcess::SeparateChannels);
        m_xServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp"), QStringLiteral("-noreset")});
        const QString display = firstLineOf(m_xServer, 15000);
        if (display.isEmpty() || display.toInt() < 0)
            return QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(m_xServer.readAllStandardError()).trimmed());

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        m_environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        m_sessionBus.setProcessEnvironment(m_environment);
        m_sessionBus.start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        const QString address = firstLineOf(m_sessionBus, 15000);
        if (address.isEmpty())
            return QStringLiteral("no session bus: %1").arg(QString::fromLocal8Bit(m_sessionBus.readAllStandardError()).trimmed());
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        // The programs on the X server, talking to the accessibility bus whether or not a screen
        // reader has said it is there, with a configuration of their own.
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);

        const ReaderRun bus = read({QStringLiteral("bus")});
        if (bus.exitCode == 77)
            return QStringLiteral("the accessibility bus did not start: %1").arg(bus.errors);
        if (bus.exitCode != 0)
            return QStringLiteral("the reader failed on the bare bus (%1): %2").arg(bus.exitCode).arg(bus.errors);
        return {};
    }

    ReaderRun read(const QStringList &arguments) const
    {
        QProcess reader;
        // In the sanitizer build the reader's exit status must stay its answer: GLib and libatspi
        // keep some memory to the end on purpose.
        QProcessEnvironment environment = m_environment;
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        reader.setProcessEnvironment(environment);
        reader.start(m_reader, arguments);
        ReaderRun run;
        if (!reader.waitForFinished(90000)) {
            reader.kill();
            reader.waitForFinished();
            run.errors = QStringLiteral("the reader did not finish");
            return run;
        }
        run.exitCode = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
        const QString out = QString::fromUtf8(reader.readAllStandardOutput());
        run.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.errors = QString::fromUtf8(reader.readAllStandardError()).trimmed();
        return run;
    }

private:
    QString m_reader;
    QProcess m_xServer;
    QProcess m_sessionBus;
    QProcessEnvironment m_environment;
};

// Starts the session in a test's initTestCase, its programs' configuration in `configFolder`: a
// machine without what a session needs skips the test, a reader that fails fails it.
#define VELUNKA_START_DESKTOP_SESSION(session, configFolder) \
    do { \
        const QString whyNot = (session).start(configFolder); \
        if (whyNot.startsWith(QLatin1String("the reader failed"))) \
            QFAIL(qPrintable(whyNot)); \
        if (!whyNot.isEmpty()) \
            QSKIP(qPrintable(whyNot)); \
    } while (false)
