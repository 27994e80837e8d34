#include "station/socketcolumn.h"

#include "widgets/enterpressesbutton.h"
#include "plans/planlines.h"
#include "station/stationcolours.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Sizes for reading at arm's length, in points of the window's font.
constexpr int TitlePoints = 20;
constexpr int FieldPoints = 16;
constexpr int VerdictPoints = 30;
constexpr int TextPoints = 13;

QFont scaled(QFont font, int points, bool bold)
{
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// A label that shows what came from outside (a scan, a unit, a plan's or a step's text, a
// message): as plain text, never as markup, its line breaks kept; wrapped at its words, and of no
// width of its own, so that a long scan without blanks is cut at the column's edge instead of
// widening the column and pushing the others off the screen.
QLabel *outsideTextLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Never lower than its lines need: where the column runs short of height, the list of steps
    // gives way, not a prompt's or a verdict's text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    return label;
}

// What an idle socket asks for.
const QString ReadyState = QStringLiteral("Bereit: Seriennummer scannen");
} // namespace

SocketColumn::SocketColumn(int number, const QString &port, QWidget *parent) : QFrame(parent), m_number(number)
{
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(PlanLines::socketName(number));
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(PlanLines::socketName(number), this);
    title->setFont(scaled(font(), TitlePoints, true));
    layout->addWidget(title);
    auto *portLabel = outsideTextLabel(this);
    portLabel->setText(QStringLiteral("Schnittstelle: %1").arg(port));
    layout->addWidget(portLabel);
    m_state = outsideTextLabel(this);
    m_state->setFont(scaled(font(), TextPoints, true));
    m_state->setAccessibleDescription(QStringLiteral("Zustand %1").arg(PlanLines::socketName(number)));
    layout->addWidget(m_state);

    auto *fieldLabel = new QLabel(QStringLiteral("Seriennummer"), this);
    m_field = new QLineEdit(this);
    m_field->setFont(scaled(font(), FieldPoints, false));
    m_field->setAccessibleName(QStringLiteral("Seriennummer %1").arg(PlanLines::socketName(number)));
    fieldLabel->setBuddy(m_field);
    layout->addWidget(fieldLabel);
    layout->addWidget(m_field);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_field->text();
        m_field->clear();
        emit scanned(text);
    });

    m_refusal = outsideTextLabel(this);
    m_refusal->setFont(scaled(font(), FieldPoints, true));
    m_refusal->setStyleSheet(QStringLiteral("color: %1").arg(StationColours::Failed.name()));
    m_refusal->setAccessibleDescription(QStringLiteral("Meldung %1").arg(PlanLines::socketName(number)));
    m_refusal->hide();
    layout->addWidget(m_refusal);

    m_warning = outsideTextLabel(this);
    m_warning->setFont(scaled(font(), FieldPoints, true));
    m_warning->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 4px")
                                 .arg(StationColours::Failed.name(), StationColours::Text.name()));
    m_warning->setAccessibleDescription(QStringLiteral("Warnung %1").arg(PlanLines::socketName(number)));
    m_warning->hide();
    layout->addWidget(m_warning);

    m_prompt = new QFrame(this);
    m_prompt->setFrameShape(QFrame::Box);
    m_prompt->setLineWidth(3);
    m_prompt->setStyleSheet(QStringLiteral("QFrame#prompt { background: #fff3b0; border: 3px solid #b08800; }"));
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setAccessibleName(QStringLiteral("Aufforderung %1").arg(PlanLines::socketName(number)));
    auto *promptLayout = new QVBoxLayout(m_prompt);
    m_promptText = outsideTextLabel(m_prompt);
    m_promptText->setFont(scaled(font(), FieldPoints, true));
    m_promptText->setStyleSheet(QStringLiteral("color: black"));
    promptLayout->addWidget(m_promptText);
    auto *promptButtons = new QHBoxLayout;
    m_promptOk = new QPushButton(QStringLiteral("OK"), m_prompt);
    m_promptCancel = new QPushButton(QStringLiteral("Abbrechen"), m_prompt);
    for (QPushButton *button : {m_promptOk, m_promptCancel}) {
        button->setFont(scaled(font(), FieldPoints, false));
        button->setAccessibleDescription(QStringLiteral("Aufforderung %1").arg(PlanLines::socketName(number)));
        button->installEventFilter(new EnterPressesButton(button));
        promptButtons->addWidget(button);
    }
    promptLayout->addLayout(promptButtons);
    connect(m_promptOk, &QPushButton::clicked, this, [this] {
        if (m_prompt->isVisible())
            emit promptAnswered();
    });
    connect(m_promptCancel, &QPushButton::clicked, this, &SocketColumn::stopAsked);
    // A barcode scanner types characters and Enter, never Ctrl with Enter: the prompt's own key.
    m_promptOk->setToolTip(QStringLiteral("Bestätigt die Aufforderung (Strg+Eingabe)"));
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *answer = new QShortcut(keys, this, m_promptOk, &QPushButton::click, Qt::WidgetWithChildrenShortcut);
        answer->setObjectName(QStringLiteral("promptKey"));
    }
    m_prompt->hide();
    layout->addWidget(m_prompt);

    m_verdict = outsideTextLabel(this);
    m_verdict->setAlignment(Qt::AlignCenter);
    m_verdict->setFont(scaled(font(), VerdictPoints, true));
    m_verdict->setMinimumHeight(QFontMetrics(m_verdict->font()).height() * 2);
    m_verdict->setAccessibleDescription(QStringLiteral("Urteil %1").arg(PlanLines::socketName(number)));
    layout->addWidget(m_verdict);
    m_detail = outsideTextLabel(this);
    m_detail->setFont(scaled(font(), TextPoints + 1, false));
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail->setAccessibleDescription(QStringLiteral("Einzelheiten zum Urteil %1").arg(PlanLines::socketName(number)));
    layout->addWidget(m_detail);

    m_steps = new QListWidget(this);
    m_steps->setAccessibleName(QStringLiteral("Schritte %1").arg(PlanLines::socketName(number)));
    m_steps->setFocusPolicy(Qt::NoFocus);
    m_steps->setFont(scaled(font(), TextPoints - 1, false));
    // A long plan adds an item per step many times a second on every socket: with items of one
    // height the list lays out only what it shows, never all of them again.
    m_steps->setUniformItemSizes(true);
    m_steps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_steps->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_steps, 1);

    m_stop = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_stop->setFont(scaled(font(), FieldPoints, false));
    m_stop->setAccessibleName(QStringLiteral("Abbrechen %1").arg(PlanLines::socketName(number)));
    m_stop->setToolTip(QStringLiteral("Bricht den Lauf dieses Nests ab (Esc)"));
    m_stop->installEventFilter(new EnterPressesButton(m_stop));
    layout->addWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, &SocketColumn::stopAsked);
    // Esc in the column stops its run, from the field, the prompt or the button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &SocketColumn::stopAsked,
                                 Qt::WidgetWithChildrenShortcut);
    escape->setObjectName(QStringLiteral("stopKey"));

    // About one frame: the steps of a fast plan come in bursts, and the list takes each burst whole.
    m_stepsFrame.setInterval(40);
    m_stepsFrame.setSingleShot(true);
    connect(&m_stepsFrame, &QTimer::timeout, this, &SocketColumn::showPendingSteps);

    setTabOrder(m_field, m_promptOk);
    setTabOrder(m_promptOk, m_promptCancel);
    setTabOrder(m_promptCancel, m_stop);
    showIdle();
}

void SocketColumn::setState(const QString &text)
{
    m_state->setText(text);
    m_state->setAccessibleName(text);
}

void SocketColumn::showIdle()
{
    setState(ReadyState);
    m_stop->setEnabled(false);
    m_field->setEnabled(true);
}

void SocketColumn::showAccepted()
{
    m_refusal->clear();
    m_refusal->hide();
    m_warning->clear();
    m_warning->hide();
    setVerdict({}, palette().color(QPalette::Window), {});
    m_pendingSteps.clear();
    m_stepsFrame.stop();
    m_steps->clear();
    m_stepRunning = false;
}

void SocketColumn::showChecking(const QString &unit)
{
    setState(QStringLiteral("Prüfling %1: Fehlversuche werden gezählt").arg(unit));
    // The unit is not run yet: Abbrechen takes the scan back.
    m_stop->setEnabled(true);
}

void SocketColumn::showRunning(const QString &unit)
{
    setState(QStringLiteral("Prüfling %1 wird geprüft").arg(unit));
    m_stop->setEnabled(true);
}

QString SocketColumn::stepLine(const StepResult &step)
{
    const QString summary = step.summary();
    QString line = PlanLines::outcomeWord(step.outcome) + QStringLiteral("  ") + step.title;
    if (step.outcome == StepOutcome::Failed || step.outcome == StepOutcome::Error)
        line += QStringLiteral(": ") + summary;
    return line;
}

void SocketColumn::showStepStarted(const StepResult &step)
{
    m_pendingSteps.append({true, step});
    if (!m_stepsFrame.isActive())
        m_stepsFrame.start();
}

void SocketColumn::showStepEnded(const StepResult &step)
{
    m_pendingSteps.append({false, step});
    if (!m_stepsFrame.isActive())
        m_stepsFrame.start();
}

void SocketColumn::showPendingSteps()
{
    m_stepsFrame.stop();
    if (m_pendingSteps.isEmpty())
        return;
    const QList<PendingStep> pending = std::exchange(m_pendingSteps, {});
    for (const PendingStep &each : pending) {
        if (m_stepRunning)
            delete m_steps->takeItem(m_steps->count() - 1);
        m_stepRunning = each.started;
        const StepResult &step = each.step;
        auto *item = new QListWidgetItem(each.started ? QStringLiteral("läuft  ") + step.title : stepLine(step), m_steps);
        if (each.started) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setBackground(QColor(0xdd, 0xe8, 0xf8));
        } else if (step.outcome == StepOutcome::Failed || step.outcome == StepOutcome::Error) {
            item->setForeground(StationColours::Failed);
        } else if (step.outcome == StepOutcome::Skipped) {
            item->setForeground(StationColours::Aborted);
        }
    }
    m_steps->scrollToBottom();
}

void SocketColumn::showPrompt(const QString &text)
{
    showPendingSteps();
    m_promptText->setText(text);
    m_promptText->setAccessibleName(text);
    m_prompt->show();
    // The focus stays where it is: a scan's Enter must never answer a prompt. The operator answers
    // with OK, with Strg+Eingabe, or with Enter once he has moved to OK himself.
}

void SocketColumn::hidePrompt()
{
    const bool hadFocus = m_prompt->isAncestorOf(QApplication::focusWidget());
    m_prompt->hide();
    if (hadFocus)
        m_field->setFocus(Qt::OtherFocusReason);
}

void SocketColumn::setVerdict(const QString &word, const QColor &colour, const QString &detail)
{
    m_verdict->setText(word);
    m_verdict->setStyleSheet(word.isEmpty() ? QString()
                                            : QStringLiteral("background: %1; color: %2; border-radius: 6px")
                                                  .arg(colour.name(), StationColours::Text.name()));
    // The verdict is the label's name: a screen reader hears the change as it is shown.
    m_verdict->setAccessibleName(word);
    m_detail->setText(detail);
}

void SocketColumn::showVerdict(const PlanRunRecord &record)
{
    showPendingSteps();
    hidePrompt();
    // A scan refused while the run went on is history now: it does not stand beside the verdict.
    m_refusal->clear();
    m_refusal->hide();
    m_stop->setEnabled(false);
    if (record.stopSignal != 0) {
        setVerdict(QStringLiteral("ABGEBROCHEN"), StationColours::Aborted,
                   QStringLiteral("Prüfling %1: Lauf abgebrochen").arg(record.unit));
        setState(ReadyState);
        return;
    }
    if (record.passed()) {
        setVerdict(record.verdictWord(), StationColours::Passed, QStringLiteral("Prüfling %1").arg(record.unit));
        setState(ReadyState);
        return;
    }
    QStringList detail{QStringLiteral("Prüfling %1").arg(record.unit)};
    if (const StepResult *step = record.firstFailed()) {
        detail << step->title;
        if (step->outcome == StepOutcome::Failed) {
            detail << QStringLiteral("erwartet: %1").arg(step->expected);
            if (step->read)
                detail << QStringLiteral("gelesen: %1").arg(step->read->text());
        }
        detail << step->summary();
    } else if (record.error) {
        detail << record.error->description();
    }
    // The all-off's failure, where it is not the step's own again.
    if (!record.teardownError.isEmpty() && !detail.contains(record.teardownError))
        detail << record.teardownError;
    setVerdict(record.verdictWord(), StationColours::Failed, detail.join(u'\n'));
    setState(ReadyState);
}

void SocketColumn::showRefusal(const QString &text)
{
    m_refusal->setText(text);
    m_refusal->setAccessibleName(text);
    m_refusal->show();
}

void SocketColumn::showWarning(const QString &text)
{
    m_warning->setText(text);
    m_warning->setAccessibleName(text);
    m_warning->show();
}

void SocketColumn::showUnusable(const QString &why)
{
    setState(why);
    m_field->setEnabled(false);
    m_stop->setEnabled(false);
}

QString SocketColumn::stateText() const
{
    return m_state->text();
}

QString SocketColumn::verdictText() const
{
    return m_verdict->text();
}

QString SocketColumn::verdictDetail() const
{
    return m_detail->text();
}

QString SocketColumn::refusalText() const
{
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

QString SocketColumn::warningText() const
{
    return m_warning->isHidden() ? QString() : m_warning->text();
}

QStringList SocketColumn::stepLines() const
{
    QStringList lines;
    for (int k = 0; k < m_steps->count(); ++k)
        lines << m_steps->item(k)->text();
    return lines;
}

bool SocketColumn::promptShown() const
{
    return !m_prompt->isHidden();
}

QString SocketColumn::promptText() const
{
    return m_promptText->text();
}
