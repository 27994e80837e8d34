// The shift's passed and failed units per hour as a small bar chart, drawn with QPainter: one
// green and one red bar for each hour, the hour under them, the counts on them. Assistive
// technology reads the same numbers as the chart's description.
#pragma once

#include "results/shiftquery.h"

#include <QList>
#include <QWidget>

class HourlyChart : public QWidget
{
    Q_OBJECT

public:
    explicit HourlyChart(QWidget *parent = nullptr);

    // The hours, oldest first.
    void setHours(const QList<HourFigures> &hours);
    const QList<HourFigures> &hours() const { return m_hours; }

    // "Prüflinge je Stunde: 09 Uhr: 3 bestanden, 1 nicht bestanden; 10 Uhr: 0 bestanden, …"
    static QString describe(const QList<HourFigures> &hours);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<HourFigures> m_hours;
};
