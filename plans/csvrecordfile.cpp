#include "plans/csvrecordfile.h"

#include "common/fileerrortext.h"
#include "common/reporttarget.h"
#include "plans/plancsv.h"

#include <QFile>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString failure(const QString &path, const QString &why)
{
    return QStringLiteral("Die CSV-Datei %1 kann nicht geschrieben werden: %2").arg(path, why);
}

// Opens a file that ReportTarget let through, for reading its start and end and for appending.
// What is opened must still be a regular file: the name may lead elsewhere by now, and nothing
// here may wait for a FIFO's reader.
bool openRecord(QFile &file, const QString &path, QString *why)
{
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        *why = file.errorString();
        return false;
    }
    return true;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat seen {};
    if (fd < 0 || ::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        *why = fd < 0 ? fileErrorText(errno, path) : QStringLiteral("%1 ist keine Datei").arg(path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *why = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#endif
}

QByteArray headerLine()
{
    return PlanCsv::header().toUtf8();
}

// The file's first line, with its line end.
QByteArray firstLine(QFile &file)
{
    file.seek(0);
    return file.readLine(headerLine().size() + 2);
}

bool endsInNewline(QFile &file)
{
    char last = '\n';
    return file.size() == 0 || (file.seek(file.size() - 1) && file.getChar(&last) && last == '\n');
}

// A header written elsewhere with a Windows line end is the same header.
bool sameHeader(QByteArray line)
{
    if (line.endsWith("\r\n"))
        line.replace(line.size() - 2, 2, "\n");
    return line == headerLine();
}

} // namespace

CsvRecordFile::CsvRecordFile(QString path) : m_path(std::move(path)) {}

bool CsvRecordFile::isNone() const
{
    return m_path.isEmpty() || ReportTarget::of(m_path).kind() == ReportTarget::Kind::Nothing;
}

bool CsvRecordFile::check(QString *error) const
{
    if (isNone())
        return true;
    QString why = ReportTarget::of(m_path).refusal();
    QFile file;
    if (why.isEmpty() && openRecord(file, m_path, &why) && file.size() > 0 && !sameHeader(firstLine(file)))
        why = QStringLiteral("ihre erste Zeile ist nicht die Kopfzeile des Prüfprotokolls (%1)").arg(PlanCsv::header().trimmed());
    if (why.isEmpty())
        return true;
    *error = failure(m_path, why);
    return false;
}

bool CsvRecordFile::append(const QString &row, QString *error) const
{
    if (isNone())
        return true;
    QString why = ReportTarget::of(m_path).refusal();
    QFile file;
    if (!why.isEmpty() || !openRecord(file, m_path, &why)) {
        *error = failure(m_path, why);
        return false;
    }
    const qint64 before = file.size();
    QByteArray bytes = row.toUtf8();
    if (before == 0)
        bytes.prepend(headerLine());
    else if (!endsInNewline(file))
        bytes.prepend('\n');
    // One write per run, so that rigs that share a record file do not mix their rows.
    if (file.write(bytes) == bytes.size())
        return true;
    *error = failure(m_path, file.errorString());
    // What got out of the row goes again; another rig's row that came meanwhile stays.
    const qint64 after = file.size();
    if (after > before && after < before + bytes.size())
        file.resize(before);
    return false;
}
