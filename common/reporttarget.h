// Which files may take a run's report (a JUnit file, a CSV record): a regular file, made if it is
// not there, or /dev/null (NUL on Windows) for no report at all. A device such as another board's
// serial line, a FIFO, a socket or a folder is refused. The kind is looked up by name and never by
// opening the file: a FIFO's open would wait for a reader, and a reader would leave after the look.
#pragma once

#include <QString>

class ReportTarget
{
public:
    enum class Kind { File, Nothing, Refused };

    static ReportTarget of(const QString &path);

    Kind kind() const { return m_kind; }
    // Refused: why, in words ("… ist ein Gerät, keine Datei").
    QString refusal() const { return m_refusal; }

private:
    ReportTarget(Kind kind, QString refusal) : m_kind(kind), m_refusal(std::move(refusal)) {}

    Kind m_kind;
    QString m_refusal;
};
