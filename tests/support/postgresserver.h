// A PostgreSQL 15 server of the test's own, in a temporary folder: made with initdb, started with
// pg_ctl, listening on a unix socket in that folder and on a free loopback port. initdb and the
// server refuse to run as root, so under root they run as an unprivileged system user (nobody).
// The socket is trusted; the loopback port asks roles for their password (scram-sha-256), which
// is how a station on the line reaches the server. The server is stopped when the object goes,
// and a watchdog stops it when the test program itself dies (a crash, a time-out's kill).
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

class PostgresServer
{
public:
    static QString binaries() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }
    // The superuser that initdb makes, trusted on the socket.
    static QString superuser() { return QStringLiteral("postgres"); }

    // Makes and starts the server; ok() says whether it runs, failure() why not.
    PostgresServer()
    {
        if (!m_folder.isValid()) {
            m_failure = QStringLiteral("no temporary folder");
            return;
        }
        m_folder.setAutoRemove(true);
        if (::geteuid() == 0 && !handOverToUnprivilegedUser())
            return;
        m_port = freeLoopbackPort();
        if (m_port == 0) {
            m_failure = QStringLiteral("no free loopback port");
            return;
        }
        if (!runAsServerUser(binaries() + QStringLiteral("/initdb"),
                             {QStringLiteral("--pgdata"), dataFolder(), QStringLiteral("--username"), superuser(),
                              QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                              QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                             60000))
            return;
        // Quick and small: nothing of it needs to survive a power cut (but a commit survives kill -9:
        // synchronous_commit stays on); enough connections for 16
        // forwarding processes and the test's own.
        const QString settings = QStringLiteral("listen_addresses = '127.0.0.1'\n"
                                                "port = %1\n"
                                                "unix_socket_directories = '%2'\n"
                                                "fsync = off\nfull_page_writes = off\n"
                                                "shared_buffers = 16MB\nmax_connections = 60\n"
                                                "password_encryption = 'scram-sha-256'\n"
                                                "log_min_messages = warning\n")
                                     .arg(m_port)
                                     .arg(socketFolder());
        QFile conf(dataFolder() + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append) || conf.write(settings.toUtf8()) < 0) {
            m_failure = QStringLiteral("postgresql.conf not written");
            return;
        }
        conf.close();
        if (!start())
            return;
        startWatchdog();
        m_ok = true;
    }

    ~PostgresServer()
    {
        if (m_folder.isValid())
            stop();
        if (m_watchdog > 0)
            ::kill(m_watchdog, SIGKILL);
    }

    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    bool ok() const { return m_ok; }
    const QString &failure() const { return m_failure; }
    QString socketFolder() const { return m_folder.path(); }
    int port() const { return m_port; }

    // postgresql://ROLE@:PORT/DB?host=SOCKETFOLDER (the superuser unless a role is named): trusted.
    QString socketUrl(const QString &database, const QString &role = {}) const
    {
        const QString user = role.isEmpty() ? superuser() : role;
        return QStringLiteral("postgresql://%1@:%2/%3?host=%4").arg(user).arg(m_port).arg(database, socketFolder());
    }
    // postgresql://ROLE@127.0.0.1:PORT/DB: asks for the role's password.
    QString tcpUrl(const QString &database, const QString &role) const
    {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(m_port).arg(database);
    }

    // Starts the server (again) and waits until it takes connections.
    bool start()
    {
        return runAsServerUser(binaries() + QStringLiteral("/pg_ctl"),
                               {QStringLiteral("--pgdata"), dataFolder(), QStringLiteral("--log"), logFile(),
                                QStringLiteral("--wait"), QStringLiteral("--timeout=60"), QStringLiteral("start")},
                               90000);
    }

    // Stops it at once, without waiting for clients to leave.
    bool stop()
    {
        if (!QFile::exists(dataFolder() + QStringLiteral("/postmaster.pid")))
            return true;
        return runAsServerUser(binaries() + QStringLiteral("/pg_ctl"),
                               {QStringLiteral("--pgdata"), dataFolder(), QStringLiteral("--mode=immediate"),
                                QStringLiteral("--wait"), QStringLiteral("stop")},
                               60000);
    }

    // kill -9 of the server and every process of it (pg_ctl starts it in a session of its own),
    // as a power cut of the server's machine would leave it; returns once they are all gone.
    bool killHard()
    {
        const pid_t leader = postmasterPid();
        if (leader <= 0) {
            m_failure = QStringLiteral("no postmaster.pid");
            return false;
        }
        ::kill(-leader, SIGKILL);
        ::kill(leader, SIGKILL);
        for (int tries = 0; tries < 600; ++tries) {
            if (::kill(-leader, 0) != 0 && errno == ESRCH && ::kill(leader, 0) != 0)
                return true;
            QThread::msleep(50);
        }
        m_failure = QStringLiteral("the server's processes outlived kill -9");
        return false;
    }

    pid_t postmasterPid() const
    {
        QFile file(dataFolder() + QStringLiteral("/postmaster.pid"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return pid_t(file.readLine().trimmed().toLong());
    }

    // Runs SQL with psql as the superuser on the socket; the rows as psql -At gives them ("a|b"
    // per line). False (and psql's words in failure()) when a statement fails.
    bool sql(const QString &statements, const QString &database = QStringLiteral("postgres"), QString *rows = nullptr)
    {
        return sqlAs(superuser(), statements, database, rows);
    }
    bool sqlAs(const QString &role, const QString &statements, const QString &database, QString *rows = nullptr)
    {
        return runAsServerUser(binaries() + QStringLiteral("/psql"),
                               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                                socketFolder(), QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), role,
                                QStringLiteral("-d"), database, QStringLiteral("-c"), statements},
                               120000, rows);
    }
    // The single value a query gives, or "(failed: …)".
    QString value(const QString &query, const QString &database)
    {
        QString rows;
        if (!sql(query, database, &rows))
            return QStringLiteral("(failed: %1)").arg(m_failure);
        return rows.trimmed();
    }

    bool createDatabase(const QString &name, const QString &owner = {})
    {
        return sql(QStringLiteral("CREATE DATABASE \"%1\"%2")
                       .arg(name, owner.isEmpty() ? QString() : QStringLiteral(" OWNER \"%1\"").arg(owner)));
    }
    // A role that may log in, with a password if given.
    bool createRole(const QString &name, const QString &password = {})
    {
        return sql(QStringLiteral("CREATE ROLE \"%1\" LOGIN%2")
                       .arg(name, password.isEmpty() ? QString() : QStringLiteral(" PASSWORD '%1'").arg(password)));
    }

    QString serverLog() const
    {
        QFile file(logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString dataFolder() const { return m_folder.filePath(QStringLiteral("data")); }
    QString logFile() const { return m_folder.filePath(QStringLiteral("server.log")); }

    // The folder becomes the server user's; its programs run as that user.
    bool handOverToUnprivilegedUser()
    {
        const passwd *user = ::getpwnam("nobody");
        if (!user) {
            m_failure = QStringLiteral("no user nobody to run the server as");
            return false;
        }
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        if (::chown(QFile::encodeName(m_folder.path()).constData(), m_uid, m_gid) != 0) {
            m_failure = QStringLiteral("the folder could not be handed to nobody");
            return false;
        }
        m_asOtherUser = true;
        return true;
    }

    static int freeLoopbackPort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    bool runAsServerUser(const QString &program, const QStringList &arguments, int timeoutMs, QString *output = nullptr)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys())
            if (name.startsWith(QLatin1String("PG")))
                environment.remove(name);
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_folder.path());
        if (m_asOtherUser) {
            process.setProgram(QStringLiteral("setpriv"));
            process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                                             QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                                 + arguments);
        } else {
            process.setProgram(program);
            process.setArguments(arguments);
        }
        // pg_ctl leaves the server running with its own descriptors: the output is read from
        // files, not pipes that the server would keep open.
        process.setStandardOutputFile(m_folder.filePath(QStringLiteral("out.txt")));
        process.setStandardErrorFile(m_folder.filePath(QStringLiteral("err.txt")));
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        const bool ended = process.waitForFinished(timeoutMs);
        const auto read = [this](const char *name) {
            QFile file(m_folder.filePath(QLatin1String(name)));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        if (output)
            *output = read("out.txt");
        if (!ended) {
            process.kill();
            process.waitForFinished();
            m_failure = QStringLiteral("%1 did not end in time").arg(program);
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            m_failure = QStringLiteral("%1 %2: %3").arg(program, arguments.join(u' '), read("err.txt").trimmed());
            return false;
        }
        return true;
    }

    // A shell that stops the server once this program is gone, however it went.
    void startWatchdog()
    {
        const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                              "pid=$(head -n 1 '%2/postmaster.pid' 2>/dev/null) && kill -9 -\"$pid\" \"$pid\" 2>/dev/null; "
                                              "rm -rf '%3'")
                                   .arg(::getpid())
                                   .arg(dataFolder(), m_folder.path());
        qint64 pid = 0;
        QProcess watchdog;
        watchdog.setProgram(QStringLiteral("sh"));
        watchdog.setArguments({QStringLiteral("-c"), script});
        watchdog.setStandardOutputFile(QProcess::nullDevice());
        watchdog.setStandardErrorFile(QProcess::nullDevice());
        if (watchdog.startDetached(&pid))
            m_watchdog = pid_t(pid);
    }

    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/pg-XXXXXX")};
    bool m_ok = false;
    QString m_failure;
    int m_port = 0;
    bool m_asOtherUser = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    pid_t m_watchdog = 0;
};
