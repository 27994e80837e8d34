/*
 * Builds the station window from a StationSetup: a heading, a plan-fault banner that starts
 * hidden, one SocketColumn per port, the shift panel and a status line. If the plan cannot be
 * read, m_plan stays empty, every column is marked unusable, and the constructor returns before
 * any ResultsThread or SocketDesk exists. With a plan, each column gets a SocketDesk, and all
 * desks share the one results thread. That thread's signals update the status line and the shift
 * figures, while the desks' signals move the focus and drive allIdle, which closeEvent waits on.
 */
#include "station/stationwindow.h"

#include "link/portnaming.h"
#include "errors/velunkaerror.h"
#include "station/resultsthread.h"
#include "station/shiftpanel.h"
#include "station/socketcolumn.h"
#include "station/socketdesk.h"
#include "station/stationcolours.h"

#include <csignal>

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

StationWindow::StationWindow(const StationSetup &setup, QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Velunka Prüfplatz"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(this);
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setPointSize(14);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_planFault = new QLabel(this);
    m_planFault->setTextFormat(Qt::PlainText);
    m_planFault->setWordWrap(true);
    m_planFault->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_planFault->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 8px; font-size: 16pt")
                                   .arg(StationColours::Failed.name(), StationColours::Text.name()));
    m_planFault->setAccessibleDescription(QStringLiteral("Fehler im Prüfplan"));
    m_planFault->hide();
    layout->addWidget(m_planFault);

    // Only a VelunkaError is caught here; it leaves m_plan unset, and that is what the check
    // further down tests to skip everything that needs a plan.
    try {
        m_plan = readTestPlan(setup.planFile);
    } catch (const VelunkaError &error) {
        m_planFault->setText(QStringLiteral("Der Prüfplan ist fehlerhaft, es läuft nichts:\n%1").arg(error.description()));
        m_planFault->setAccessibleName(m_planFault->text());
        m_planFault->show();
    }
    // Without a plan the heading falls back to the file's bare name, so "/srv/plans/a.plan" shows
    // as "a.plan".
    const QString planName = m_plan ? m_plan->name : QFileInfo(setup.planFile).fileName();
    heading->setText(QStringLiteral("Prüfplan: %1    Station: %2").arg(planName, setup.stationName));
    setWindowTitle(QStringLiteral("Velunka Prüfplatz – %1").arg(planName));

    auto *columns = new QHBoxLayout;
    layout->addLayout(columns, 1);
    for (qsizetype k = 0; k < setup.ports.size(); ++k) {
        const PortChoice &port = setup.ports.at(k);
        // Port k becomes socket k+1, the same 1-based numbering that column(), desk() and the port
        // lookup below rely on.
        auto *column = new SocketColumn(int(k + 1), portInWords(port, port.devicePath(classicPortDevice)), this);
        m_columns << column;
        columns->addWidget(column, 1);
    }
    // Tab goes from socket to socket, each socket's own controls in their order: the order the
    // columns and their controls are made in.

    m_shift = new ShiftPanel(this);
    layout->addWidget(m_shift);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAccessibleDescription(QStringLiteral("Statuszeile"));
    layout->addWidget(m_status);

    if (!m_plan) {
        for (SocketColumn *column : std::as_const(m_columns))
            column->showUnusable(QStringLiteral("Kein gültiger Prüfplan: nichts läuft"));
        m_shift->showNoFigures(QStringLiteral("kein gültiger Prüfplan"));
        return;
    }

    m_results = std::make_unique<ResultsThread>(setup.results, setup.stationName, m_plan->name, setup.clock);
    connect(m_results.get(), &ResultsThread::recorded, this, [this](int socket, const QString &message) {
        if (!message.isEmpty())
            showStatus(message);
        // Every recorded run triggers a fresh shift read, so the figures follow each write; the
        // answer arrives later through shiftRead or shiftUnread.
        m_results->readShift();
        emit runRecorded(socket, message);
    });
    // Counted in the station's own file alone: said where the server's absence is said of a run.
    connect(m_results.get(), &ResultsThread::retestDecided, this,
            [this](int, const QString &, const RetestDecision &decision, const QString &) {
                if (!decision.countedLocally.isEmpty())
                    showStatus(decision.countedLocally);
            });
    connect(m_results.get(), &ResultsThread::shiftRead, this, [this](const ShiftFigures &figures) {
        m_shift->showFigures(figures);
        emit shiftShown();
    });
    connect(m_results.get(), &ResultsThread::shiftUnread, this, [this](const QString &why) {
        m_shift->showNoFigures(why);
        emit shiftShown();
    });

    for (SocketColumn *column : std::as_const(m_columns)) {
        SocketSetup socket;
        socket.number = column->number();
        // This indexes back into setup.ports, which is only valid because the columns were created
        // in port order.
        socket.port = setup.ports.at(column->number() - 1);
        socket.programVersion = setup.programVersion;
        socket.clock = setup.clock;
        auto &desk = m_desks.emplace_back(
            std::make_unique<SocketDesk>(*m_plan, socket, column, m_results.get(), setup.maxAttempts));
        // The number is captured by value, so each desk reports its own socket when it hands the
        // focus on.
        connect(desk.get(), &SocketDesk::taken, this, [this, number = socket.number] { focusNextIdle(number); });
        connect(desk.get(), &SocketDesk::runEnded, this, [this, number = socket.number] { emit runEnded(number); });
        connect(desk.get(), &SocketDesk::idle, this, [this] {
            if (isIdle())
                emit allIdle();
        });
    }
    // With no ports there is no field to focus, but the shift figures are still read.
    if (!m_columns.isEmpty())
        m_columns.first()->field()->setFocus(Qt::OtherFocusReason);
    m_results->readShift();
}

// The desks go first: a run still going is stopped and waited for, then the results thread
// writes what it was given.
StationWindow::~StationWindow()
{
    // Members are destroyed in reverse declaration order, which would destroy m_results before
    // m_desks; clearing the desks here keeps the results thread alive while they shut down.
    m_desks.clear();
}

SocketDesk *StationWindow::desk(int number) const
{
    // Numbers out of range, including any number when no plan was read and m_desks is empty, give
    // nullptr.
    return number >= 1 && std::size_t(number) <= m_desks.size() ? m_desks[std::size_t(number - 1)].get() : nullptr;
}

QString StationWindow::statusText() const
{
    return m_status->text();
}

QString StationWindow::planFault() const
{
    // The banner's text is set only when the plan failed, so a hidden banner means there is no
    // fault.
    return m_planFault->isHidden() ? QString() : m_planFault->text();
}

void StationWindow::showStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

void StationWindow::focusNextIdle(int after)
{
    const qsizetype count = m_columns.size();
    for (qsizetype step = 1; step < count; ++step) {
        // The search wraps around and skips the socket itself: with 4 sockets and after = 3, steps
        // 1 to 3 check sockets 4, 1 and 2. With a single socket the loop does not run.
        const int number = int((after - 1 + step) % count) + 1;
        if (desk(number)->state() == SocketDesk::State::Idle) {
            m_columns.at(number - 1)->field()->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void StationWindow::stopAll(int cause)
{
    for (const auto &desk : m_desks)
        desk->stop(cause);
    // If every desk stopped at once, allIdle is emitted here, because no idle signal may come
    // later.
    if (isIdle())
        emit allIdle();
}

bool StationWindow::isIdle() const
{
    for (const auto &desk : m_desks)
        if (desk->state() != SocketDesk::State::Idle)
            return false;
    return true;
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    // std::exchange returns the old flag and sets it, so the message, the connection and stopAll
    // happen only on the first close while runs are going; any later close is simply ignored until
    // all desks are idle.
    if (!isIdle() && !std::exchange(m_closing, true)) {
        showStatus(QStringLiteral("Die Läufe werden abgebrochen; das Fenster schließt danach."));
        // Queued: the close comes again once the last run has ended, not inside this one.
        connect(this, &StationWindow::allIdle, this, &QWidget::close, Qt::QueuedConnection);
        // SIGTERM is handed to each desk as the stop cause.
        stopAll(SIGTERM);
    }
    // A scan whose attempts were still being counted is taken back at once: nothing to wait for.
    if (isIdle())
        event->accept();
    else
        event->ignore();
}
