// pio-board-sim as a process of its own on a pseudo-terminal, as each unit in a station's fixture
// is a thing of its own: started with a link in the test's folder, its log of the requests it
// received read back, killed outright to take its device away (a unit pulled out of its nest), or
// stopped where it stands (a unit that answers no more).
#pragma once

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <sys/types.h>

class BoardProcess
{
public:
    // `program` is pio-board-sim; `options` its own (--wire, --inputs, --silent …).
    BoardProcess(QString program, QString link, QStringList options = {})
        : m_program(std::move(program)), m_link(std::move(link)), m_options(std::move(options))
    {
    }
    ~BoardProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    BoardProcess(const BoardProcess &) = delete;
    BoardProcess &operator=(const BoardProcess &) = delete;

    // Starts the board and waits until it says where its device and link are; false if it does
    // not within ten seconds.
    bool start()
    {
        m_process.start(m_program, QStringList{QStringLiteral("--link"), m_link} + m_options);
        QDeadlineTimer deadline(10000);
        while (!m_log.contains("linked at ")) {
            if (!m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            m_log += m_process.readAllStandardOutput();
        }
        m_device = QString::fromLocal8Bit(m_log.left(m_log.indexOf('\n')));
        return QFileInfo::exists(m_link);
    }

    QString link() const { return m_link; }
    // The pseudo-terminal itself, for a serial port server to open.
    QString device() const { return m_device; }
    qint64 pid() const { return m_process.processId(); }

    // The data bytes of each request the board has logged so far, "20 00 00". The board logs a
    // request before it answers it: once a program has read a reply, its request is here.
    QStringList requests()
    {
        // A board that is being read all the time logs on and on: what it logged up to now is enough.
        const QDeadlineTimer enough(200);
        while (!enough.hasExpired() && m_process.waitForReadyRead(20))
            m_log += m_process.readAllStandardOutput();
        m_log += m_process.readAllStandardOutput();
        static const QRegularExpression request(QStringLiteral("^\\S+ 01 3F 3F FC ([0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}) "),
                                                QRegularExpression::MultilineOption);
        QStringList all;
        for (auto match = request.globalMatch(QString::fromLatin1(m_log)); match.hasNext();)
            all << match.next().captured(1);
        return all;
    }
    // Waits until the board has logged at least `count` requests; false if not within the time.
    bool waitForRequests(int count, int milliseconds = 20000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (requests().size() < count) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // SIGKILL: the board's terminal goes with the process, as a device that is pulled out.
    void unplug()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // SIGSTOP: the unit stops answering, its terminal stays, so that no other program's terminal
    // can take its place under the same name meanwhile (as one that is killed can).
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }

private:
    QString m_program;
    QString m_link;
    QStringList m_options;
    QString m_device;
    QProcess m_process;
    QByteArray m_log;
};
