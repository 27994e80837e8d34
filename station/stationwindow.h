// The station's window: a column for each socket side by side, the plan and the station named
// above them, the shift's figures below, a status line at the foot. It reads the plan (a plan that
// fails its check is shown with its file, line and column, and nothing runs), owns a SocketDesk
// per socket and the one results thread, and moves the focus to the next idle socket's field after
// each scan, so that an operator scans a row of units in one go.
#pragma once

#include "link/portchoice.h"
#include "plans/runclock.h"
#include "plans/testplan.h"
#include "results/resultslocation.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class ResultsThread;
class ShiftPanel;
class SocketColumn;
class SocketDesk;

struct StationSetup
{
    QString planFile;
    QList<PortChoice> ports; // one per socket, numbered from 1 in this order
    ResultsLocation results;
    QString stationName;     // as the runs are recorded
    int maxAttempts = 0;     // 0: no retest rule
    QString programVersion;  // "velunka-station 1.0"
    RunClock clock;          // when runs start, and up to when the shift's figures count; none: the real clock
};

class StationWindow : public QWidget
{
    Q_OBJECT

public:
    explicit StationWindow(const StationSetup &setup, QWidget *parent = nullptr);
    ~StationWindow() override;

    qsizetype sockets() const { return m_columns.size(); }
    SocketColumn *column(int number) const { return m_columns.value(number - 1); }
    SocketDesk *desk(int number) const;
    ShiftPanel *shiftPanel() const { return m_shift; }
    QString statusText() const;
    // The plan's fault as shown, empty for a plan that passed its check.
    QString planFault() const;

    // Every socket's run stops as `cause` stops one; `allIdle` once none runs.
    void stopAll(int cause);
    bool isIdle() const;

signals:
    void allIdle();
    // A socket's run is whole and handed to the results thread.
    void runEnded(int socket);
    // The results thread has written a socket's run (`message` empty when all went as meant).
    void runRecorded(int socket, const QString &message);
    void shiftShown();

protected:
    // A window closed while units are under test stops their runs first (recorded as aborted)
    // and closes once every socket is idle.
    void closeEvent(QCloseEvent *event) override;

private:
    void focusNextIdle(int after);
    void showStatus(const QString &text);

    std::optional<TestPlan> m_plan;
    QLabel *m_planFault = nullptr;
    QLabel *m_status = nullptr;
    QList<SocketColumn *> m_columns;
    std::vector<std::unique_ptr<SocketDesk>> m_desks;
    ShiftPanel *m_shift = nullptr;
    std::unique_ptr<ResultsThread> m_results;
    bool m_closing = false;
};
