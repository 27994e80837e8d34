// Keeps a run's JUnit file current while the run goes on: after a step ends, the file is written
// again, but only once the time since the last write is ten times what that write cost, so that
// keeping it current takes a small share of the run however long the plan is (not the square of
// its steps). A write held back is made as soon as that time is up, from the event loop that a
// step's wait and the check for a stop run, so that a long step never hides the one before it.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class JunitProgress : public QObject
{
    Q_OBJECT

public:
    // `xml` gives the file's bytes as the run (or the runs) stand whenever the file is written.
    JunitProgress(QString path, std::function<QByteArray()> xml, QObject *parent = nullptr);

    // Now, whatever the time: before the run (nothing ended yet) and at its end.
    bool write(QString *error);
    // After a step: now, or once its time is up.
    void stepEnded();

signals:
    // A write held back failed; said once, the later ones go on trying.
    void failed(const QString &error);

private:
    void writeHeldBack();

    QString m_path;
    std::function<QByteArray()> m_xml;
    QElapsedTimer m_sinceWrite;
    qint64 m_pauseNs = 0;
    QTimer m_heldBack;
    bool m_failureSaid = false;
};
