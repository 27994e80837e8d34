/*
 * Builds a row of three parts: a grid of captions and large figures, a column of the most frequent
 * failing steps, and the hourly chart. The parts are given stretch factors 0, 1 and 2. showFigures
 * fills the labels and the chart from one ShiftFigures. showNoFigures shows dashes and a reason
 * instead. The text accessors read back what the labels show.
 */
#include "station/shiftpanel.h"

#include "station/hourlychart.h"
#include "station/stationcolours.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {
constexpr int FigurePoints = 16;

// "83,3 %", as German writes a share.
QString percent(double share)
{
    // A share of 0.8333 becomes "83,3 %": multiplied by 100, one decimal, with a German comma.
    return QLocale(QLocale::German).toString(share * 100.0, 'f', 1) + QStringLiteral(" %");
}
} // namespace

ShiftPanel::ShiftPanel(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *figures = new QGridLayout;
    auto *title = new QLabel(QStringLiteral("Schicht heute"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(FigurePoints);
    title->setFont(titleFont);
    figures->addWidget(title, 0, 0, 1, 2);
    int row = 1;
    // The pairs hold pointers to the member pointers, so each label that figure creates is stored
    // into its member. row advances once per figure, below the title in row 0.
    for (auto [label, caption] : {std::pair{&m_units, QStringLiteral("Prüflinge")},
                                  std::pair{&m_passed, QStringLiteral("Bestanden")},
                                  std::pair{&m_failed, QStringLiteral("Nicht bestanden")},
                                  std::pair{&m_yield, QStringLiteral("Erstausbeute")}}) {
        auto *captionLabel = new QLabel(caption, this);
        QFont captionFont = captionLabel->font();
        captionFont.setPointSize(FigurePoints - 4);
        captionLabel->setFont(captionFont);
        figures->addWidget(captionLabel, row, 0);
        *label = figure(caption);
        figures->addWidget(*label, row++, 1);
    }
    // The colours can only be set after the loop, because the labels do not exist before it.
    m_passed->setStyleSheet(QStringLiteral("color: %1").arg(StationColours::Passed.name()));
    m_failed->setStyleSheet(QStringLiteral("color: %1").arg(StationColours::Failed.name()));
    layout->addLayout(figures);

    auto *failingColumn = new QVBoxLayout;
    auto *failingTitle = new QLabel(QStringLiteral("Häufigste Fehler"), this);
    QFont failingFont = failingTitle->font();
    failingFont.setPointSize(FigurePoints - 4);
    failingTitle->setFont(failingFont);
    failingColumn->addWidget(failingTitle);
    m_failing = new QLabel(this);
    m_failing->setFont(failingFont);
    m_failing->setWordWrap(true);
    m_failing->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_failing->setAccessibleDescription(QStringLiteral("Häufigste Fehler heute"));
    failingColumn->addWidget(m_failing, 1);
    // The failing column takes stretch 1 and the chart stretch 2 below, so extra width goes mostly
    // to the chart.
    layout->addLayout(failingColumn, 1);

    m_chart = new HourlyChart(this);
    layout->addWidget(m_chart, 2);
    // This call needs every label and the chart built, so it comes last. The empty reason shows
    // the "werden gelesen" text until the first read answers.
    showNoFigures({});
}

QLabel *ShiftPanel::figure(const QString &caption)
{
    auto *label = new QLabel(this);
    QFont large = label->font();
    large.setPointSize(FigurePoints);
    large.setBold(true);
    label->setFont(large);
    label->setAccessibleDescription(caption + QStringLiteral(" heute"));
    return label;
}

void ShiftPanel::showFigures(const ShiftFigures &figures)
{
    // The accessible name is set to the same text, so a screen reader announces the value with the
    // caption that figure gave as description.
    const auto set = [](QLabel *label, const QString &text) {
        label->setText(text);
        label->setAccessibleName(text);
    };
    set(m_units, QString::number(figures.units));
    set(m_passed, QString::number(figures.passedUnits));
    set(m_failed, QString::number(figures.failedUnits));
    set(m_yield, figures.firstPassYield ? percent(*figures.firstPassYield) : QStringLiteral("–"));
    // Each failing step becomes one line such as "Kontakt: 3-mal"; with none the label says
    // "keine". A missing yield shows "–".
    QStringList failing;
    for (const FailingStep &step : figures.failing)
        failing << QStringLiteral("%1: %2-mal").arg(step.name).arg(step.failures);
    set(m_failing, failing.isEmpty() ? QStringLiteral("keine") : failing.join(u'\n'));
    m_chart->setHours(figures.hours);
}

void ShiftPanel::showNoFigures(const QString &why)
{
    // The four figures show a dash, never a stale number, while there are no figures.
    for (QLabel *label : {m_units, m_passed, m_failed, m_yield}) {
        label->setText(QStringLiteral("–"));
        label->setAccessibleName(QStringLiteral("–"));
    }
    m_failing->setText(why.isEmpty() ? QStringLiteral("Die Schichtzahlen werden gelesen …")
                                     : QStringLiteral("Keine Schichtzahlen: %1").arg(why));
    m_failing->setAccessibleName(m_failing->text());
    // An empty list leaves the chart with only its axis and legend.
    m_chart->setHours({});
}

QString ShiftPanel::unitsText() const
{
    return m_units->text();
}

QString ShiftPanel::passedText() const
{
    return m_passed->text();
}

QString ShiftPanel::failedText() const
{
    return m_failed->text();
}

QString ShiftPanel::yieldText() const
{
    return m_yield->text();
}

QString ShiftPanel::failingText() const
{
    return m_failing->text();
}
