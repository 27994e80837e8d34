#include "plans/plancsv.h"

#include <QStringList>

namespace {

// One field of a CSV row, quoted where it must be. A spreadsheet runs a cell that begins with
// =, +, - or @ as a formula (a unit named "=HYPERLINK(…)"): such a cell gets a leading apostrophe,
// which makes it text.
QString csvField(const QString &given)
{
    static const QString formulaStarts = QStringLiteral("=+-@");
    const QString text = !given.isEmpty() && formulaStarts.contains(given.front()) ? QLatin1Char('\'') + given : given;
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

namespace PlanCsv {

QString header()
{
    return QStringLiteral("Zeit,Prüfling,Plan,Ergebnis,Fehlgeschlagener Schritt,Dauer (s)\n");
}

QString row(const PlanRunRecord &record)
{
    const StepResult *failed = record.firstFailed();
    const QStringList fields{record.startedText(),
                             record.unit,
                             record.planName,
                             record.verdictWord(),
                             failed ? failed->title : QString(),
                             QString::number(double(record.ms) / 1000.0, 'f', 3)};
    return line(fields);
}

QString line(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace PlanCsv
