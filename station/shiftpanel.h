// The shift at a glance, below the sockets: today's units of this plan at this station, how many
// passed and failed, the first-pass yield, the steps that fail most, and the chart of the last
// hours; or why there are no figures (no results database, a database that can't be read).
#pragma once

#include "results/shiftquery.h"

#include <QWidget>

class HourlyChart;
class QLabel;

class ShiftPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ShiftPanel(QWidget *parent = nullptr);

    void showFigures(const ShiftFigures &figures);
    // Empty: the figures are on their way.
    void showNoFigures(const QString &why);

    QString unitsText() const;
    QString passedText() const;
    QString failedText() const;
    QString yieldText() const;
    QString failingText() const;
    HourlyChart *chart() const { return m_chart; }

private:
    QLabel *figure(const QString &caption);

    QLabel *m_units = nullptr;
    QLabel *m_passed = nullptr;
    QLabel *m_failed = nullptr;
    QLabel *m_yield = nullptr;
    QLabel *m_failing = nullptr;
    HourlyChart *m_chart = nullptr;
};
