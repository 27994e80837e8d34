// One socket of the station on the screen: its number, port and state, the field a serial number
// is scanned into, a prompt of the plan's with OK and Abbrechen inside the column (the other
// sockets go on meanwhile), the steps as they end, the large verdict that stays until the next
// scan, a line for a refused scan, and the button that stops the socket's run. It shows what it is
// told and says what the operator did; it runs nothing itself. Esc anywhere in the column stops
// the socket's run, as its Abbrechen does.
#pragma once

#include "plans/planrecord.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QTimer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class SocketColumn : public QFrame
{
    Q_OBJECT

public:
    SocketColumn(int number, const QString &port, QWidget *parent = nullptr);

    int number() const { return m_number; }
    QLineEdit *field() const { return m_field; }
    QPushButton *promptOkButton() const { return m_promptOk; }
    QPushButton *promptCancelButton() const { return m_promptCancel; }
    QPushButton *stopButton() const { return m_stop; }

    // Nothing runs: a scan is taken.
    void showIdle();
    // A scan was taken: the last verdict goes, the steps are cleared.
    void showAccepted();
    void showChecking(const QString &unit);
    void showRunning(const QString &unit);
    // A step's start and end; shown in the list with the next frame, a burst of steps at once.
    void showStepStarted(const StepResult &step);
    void showStepEnded(const StepResult &step);
    void showPrompt(const QString &text);
    void hidePrompt();
    void showVerdict(const PlanRunRecord &record);
    // A line in the socket that says why a scan was refused or a unit is not run; it stays until
    // the next scan is taken or the next verdict is shown.
    void showRefusal(const QString &text);
    // A warning about the unit that stays until the next scan is taken: outputs that may still
    // be on after the run lost its line.
    void showWarning(const QString &text);
    // The socket cannot run at all (the plan failed its check).
    void showUnusable(const QString &why);

    // What the screen shows, for the operator's eye and for assistive technology alike.
    QString stateText() const;
    QString verdictText() const;
    QString verdictDetail() const;
    QString refusalText() const;
    QString warningText() const;
    QStringList stepLines() const;
    bool promptShown() const;
    QString promptText() const;

signals:
    void scanned(const QString &text);
    void stopAsked();
    void promptAnswered();

private:
    void setVerdict(const QString &word, const QColor &colour, const QString &detail);
    void setState(const QString &text);
    // The list's line of a step: "ok  Schritt 1: Ruhe", "FEHLER  Schritt 2: …: C0 erwartet 1, gelesen 0".
    static QString stepLine(const StepResult &step);
    // The steps told since the last frame, into the list in one go.
    void showPendingSteps();

    const int m_number;
    QLabel *m_state = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_refusal = nullptr;
    QLabel *m_warning = nullptr;
    QFrame *m_prompt = nullptr;
    QLabel *m_promptText = nullptr;
    QPushButton *m_promptOk = nullptr;
    QPushButton *m_promptCancel = nullptr;
    QListWidget *m_steps = nullptr;
    bool m_stepRunning = false; // the list's last line is the running step's
    struct PendingStep
    {
        bool started;
        StepResult step;
    };
    QList<PendingStep> m_pendingSteps;
    QTimer m_stepsFrame;
    QLabel *m_verdict = nullptr;
    QLabel *m_detail = nullptr;
    QPushButton *m_stop = nullptr;
};
