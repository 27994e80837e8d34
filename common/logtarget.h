// Where a log may go, and the one way in: it decides which files may take a log (a regular file,
// a FIFO, a standard stream, never a device such as another board's serial line, a socket or a
// folder), opens the chosen one for appending, and writes each line whole in one write of its
// own. What the lines say is the log's business (exchangelog.h).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class LogTarget
{
public:
    // Opens the file for appending (made if it is not there). Empty on success, else why the file
    // takes no log, in words ("… ist ein Gerät, keine Datei").
    QString open(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    void close() { m_file.close(); }
    // The whole line to the file before this returns. Empty on success, else why it failed.
    QString writeLine(const QByteArray &line);

private:
    QFile m_file;
    QString m_path;
};
