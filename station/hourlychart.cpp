/*
 * Draws per-hour pass and fail counts as a bar chart and keeps its accessible description matching
 * the bars. setHours stores the list, rebuilds the description through describe and schedules a
 * repaint. paintEvent draws the axis and legend on every paint. Only when there are hours does it
 * divide the area into one slot per hour, with a passed bar, a failed bar beside it, the counts
 * above them and the hour's "HH" label below.
 */
#include "station/hourlychart.h"

#include "station/stationcolours.h"

#include <QPainter>

#include <algorithm>

HourlyChart::HourlyChart(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Stunden der Schicht"));
    // The description is set before any hours arrive, so assistive technology reads the "noch
    // keine Zahlen" text from the start.
    setAccessibleDescription(describe({}));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HourlyChart::setHours(const QList<HourFigures> &hours)
{
    m_hours = hours;
    setAccessibleDescription(describe(hours));
    update();
}

QString HourlyChart::describe(const QList<HourFigures> &hours)
{
    if (hours.isEmpty())
        return QStringLiteral("Prüflinge je Stunde: noch keine Zahlen");
    QStringList parts;
    for (const HourFigures &bars : hours)
        parts << QStringLiteral("%1 Uhr: %2 bestanden, %3 nicht bestanden").arg(bars.start.toString(QStringLiteral("HH"))).arg(bars.passed).arg(bars.failed);
    return QStringLiteral("Prüflinge je Stunde: ") + parts.join(QStringLiteral("; "));
}

QSize HourlyChart::sizeHint() const
{
    // Sizes are counted in two-digit label widths and text lines, so the chart scales with the
    // font: 24 label widths across and 8 lines high. The minimum below allows 16 widths and 5
    // lines.
    return {fontMetrics().horizontalAdvance(QStringLiteral("00")) * 8 * 3, fontMetrics().height() * 8};
}

QSize HourlyChart::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("00")) * 8 * 2, fontMetrics().height() * 5};
}

void HourlyChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    // The hour labels get one text line plus 4 px below the axis. The area's top inset of two
    // lines plus 4 px leaves one line for the legend and one for the count above the tallest bar.
    const int labelHeight = metrics.height() + 4;
    // Room above the bars for the legend and the counts.
    const QRect area = rect().adjusted(2, 2 * metrics.height() + 4, -2, -labelHeight);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    // The legend, top left: what the colours mean.
    int legendX = 2;
    for (const auto &[colour, word] : {std::pair{StationColours::Passed, QStringLiteral("bestanden")},
                                       std::pair{StationColours::Failed, QStringLiteral("nicht bestanden")}}) {
        // The colour box is a little shorter than the ascent and is centred vertically in the
        // first text line.
        const int box = metrics.ascent() - 2;
        painter.fillRect(QRect(legendX, 2 + (metrics.height() - box) / 2, box, box), colour);
        legendX += box + 4;
        painter.drawText(QPoint(legendX, 2 + metrics.ascent()), word);
        legendX += metrics.horizontalAdvance(word) + 12;
    }
    // legendX already includes the 12 px gap after the last word, so "je Stunde" stands 24 px
    // after it.
    painter.drawText(QPoint(legendX + 12, 2 + metrics.ascent()), QStringLiteral("je Stunde"));
    if (m_hours.isEmpty())
        return;

    // Starting at 1 keeps the division below away from zero when every count is 0; those bars then
    // come out flat. The largest count fills the whole area height.
    qint64 most = 1;
    for (const HourFigures &bars : m_hours)
        most = std::max({most, bars.passed, bars.failed});
    // Integer slots leave any leftover pixels empty at the right. For example, 300 px and 7 hours
    // give slot 42 and barWidth 14, so the pair starts (42 - 28) / 2 = 7 px into its slot.
    const int slot = area.width() / int(m_hours.size());
    const int barWidth = std::max(2, slot / 3);
    for (qsizetype k = 0; k < m_hours.size(); ++k) {
        const HourFigures &bars = m_hours.at(k);
        const int left = area.left() + int(k) * slot + (slot - 2 * barWidth) / 2;
        const auto bar = [&](int x, qint64 count, const QColor &colour) {
            // The height truncates toward zero. With an area 200 high and most 8, a count of 3
            // gives 75 px.
            const int height = int(double(area.height()) * double(count) / double(most));
            const QRect shape(x, area.bottom() - height, barWidth, height);
            painter.fillRect(shape, colour);
            // The count's box is three bar widths wide and centred on the bar, with its text
            // bottom-aligned just above the bar's top. A zero count gets no number.
            if (count > 0)
                painter.drawText(QRect(x - barWidth, shape.top() - metrics.height(), barWidth * 3, metrics.height()),
                                 Qt::AlignHCenter | Qt::AlignBottom, QString::number(count));
        };
        bar(left, bars.passed, StationColours::Passed);
        bar(left + barWidth, bars.failed, StationColours::Failed);
        // The hour label spans the whole slot under both bars.
        painter.drawText(QRect(area.left() + int(k) * slot, area.bottom() + 2, slot, labelHeight),
                         Qt::AlignHCenter | Qt::AlignTop, bars.start.toString(QStringLiteral("HH")));
    }
}
