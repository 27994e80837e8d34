/*
 * Turns the results queries' answers into ReportTables and renders them in the chosen form. A run
 * list and a single run share runCells and runColumns, so a column added there shows up in both.
 * run() edits its copy's columns and its one row at the same positions so each cell stays under
 * its heading. CSV and JSON return the rendered tables as they are, while text adds German lines
 * for empty answers and extra sections.
 */
#include "cli/resultsreports.h"

#include "plans/testplan.h"
#include "results/resultswords.h"

#include <QStringList>

namespace {

// Only DurationColumn has a CSV heading of its own, because its CSV value is in seconds while the
// text shows milliseconds.
const ReportColumn RunColumn{QStringLiteral("Lauf"), QStringLiteral("run")};
const ReportColumn StartedColumn{QStringLiteral("Beginn"), QStringLiteral("started")};
const ReportColumn UnitColumn{QStringLiteral("Prüfling"), QStringLiteral("unit")};
const ReportColumn PlanColumn{QStringLiteral("Plan"), QStringLiteral("plan")};
const ReportColumn StationColumn{QStringLiteral("Station"), QStringLiteral("station")};
const ReportColumn VerdictColumn{QStringLiteral("Ergebnis"), QStringLiteral("verdict")};
const ReportColumn DurationColumn{QStringLiteral("Dauer"), QStringLiteral("duration"), QStringLiteral("Dauer (s)"), true};
const ReportColumn FailedStepColumn{QStringLiteral("Fehlgeschlagener Schritt"), QStringLiteral("failed_step")};

// The stored word for a script, the German one for a person and a spreadsheet.
ReportCell storedWord(const QString &stored, const QString &word)
{
    // The brace order follows ReportCell's fields shown, csv, json; swapping the arguments would
    // send the German word to JSON.
    return {word, word, stored};
}

// The cells must follow runColumns one for one. A null firstFailedStep gives an empty string,
// which optionalText turns into JSON null and fieldLines leaves out.
QList<ReportCell> runCells(const RecordedRun &run)
{
    return {ReportCell::text(run.id),
            ReportCell::time(timeOfRecorded(run.startedAt)),
            ReportCell::text(run.unit),
            ReportCell::text(run.planName),
            ReportCell::text(run.station),
            storedWord(run.verdict, ResultsWords::verdict(run.verdict)),
            ReportCell::duration(run.durationMs),
            ReportCell::optionalText(run.firstFailedStep.isNull()
                                         ? QString()
                                         : stepTitle(run.firstFailedStep.toInt(), run.firstFailedName.toString()))};
}

// run() inserts "Ende" at index 2, right after Beginn, so reordering these columns would misplace
// the end time.
const QList<ReportColumn> runColumns{RunColumn,     StartedColumn, UnitColumn,     PlanColumn,
                                     StationColumn, VerdictColumn, DurationColumn, FailedStepColumn};

// A run's own facts, as "Name: Wert" lines for a person.
QString fieldLines(const ReportTable &table)
{
    // Width is the longest heading plus one for its colon, and leftJustified(width + 1) then adds
    // at least one space. "Fehlgeschlagener Schritt" has 24 characters, giving width 25, so
    // "Lauf:" is padded to 26 and every value starts in the same column.
    qsizetype width = 0;
    for (const ReportColumn &column : table.columns)
        width = std::max(width, column.heading.size() + 1);
    QString text;
    for (qsizetype k = 0; k < table.columns.size(); ++k) {
        // Only the first row is read, so the table needs a row; run() always gives one. Empty
        // values are skipped, so a passed run has no line for its failed step.
        const QString value = table.rows.first().at(k).shown;
        if (!value.isEmpty())
            text += (table.columns.at(k).heading + u':').leftJustified(width + 1) + value + u'\n';
    }
    return text;
}

} // namespace

namespace ResultsReports {

QString runs(const RunList &list, ReportForm form)
{
    ReportTable table{runColumns, {}};
    for (const RecordedRun &run : list.runs)
        table.rows << runCells(run);
    // CSV and JSON return even with no runs: CSV still gives its header and JSON gives nothing.
    // Only text says there are no runs, or notes that older runs were left out.
    if (form != ReportForm::Text)
        return table.rendered(form);
    if (list.runs.isEmpty())
        return QStringLiteral("Keine Läufe.\n");
    QString text = table.rendered(form);
    if (list.more)
        text += QStringLiteral("Ältere Läufe sind nicht gezeigt (--limit 0 zeigt alle).\n");
    return text;
}

QString run(const RecordedRun &run, ReportForm form)
{
    ReportTable facts{runColumns, {runCells(run)}};
    facts.columns.insert(2, {QStringLiteral("Ende"), QStringLiteral("ended")});
    facts.rows.first().insert(2, ReportCell::time(timeOfRecorded(run.endedAt)));
    facts.columns << ReportColumn{QStringLiteral("Platz"), QStringLiteral("socket")}
                  << ReportColumn{QStringLiteral("Schnittstelle"), QStringLiteral("port")}
                  << ReportColumn{QStringLiteral("Plan-Hash"), QStringLiteral("plan_hash")}
                  << ReportColumn{QStringLiteral("Programm"), QStringLiteral("program_version")};
    facts.rows.first() << ReportCell::count(run.socket) << ReportCell::text(run.port) << ReportCell::text(run.planHash)
                       << ReportCell::text(run.programVersion);

    ReportTable steps{{{QStringLiteral("Nr."), QStringLiteral("step"), {}, true},
                       {QStringLiteral("Schritt"), QStringLiteral("name")},
                       {QStringLiteral("Aktion"), QStringLiteral("action")},
                       {QStringLiteral("Ergebnis"), QStringLiteral("result")},
                       {QStringLiteral("Erwartet"), QStringLiteral("expected")},
                       {QStringLiteral("Gelesen"), QStringLiteral("read")},
                       {QStringLiteral("Abfragen"), QStringLiteral("reads"), {}, true},
                       DurationColumn,
                       {QStringLiteral("Meldung"), QStringLiteral("message")}},
                      {}};
    for (const RecordedStep &step : run.steps)
        steps.rows << QList<ReportCell>{ReportCell::count(step.number),
                                        ReportCell::text(step.name),
                                        ReportCell::text(step.action),
                                        storedWord(step.outcome, ResultsWords::outcome(step.outcome)),
                                        ReportCell::text(step.expected),
                                        ReportCell::text(step.read),
                                        ReportCell::count(step.reads),
                                        ReportCell::duration(step.durationMs),
                                        ReportCell::text(step.mismatches.isEmpty() ? step.message : step.mismatches)};
    // A CSV of one run holds only the step table, as one CSV has a single header. JSON gives the
    // facts as one line followed by a line per step.
    switch (form) {
    case ReportForm::Csv:
        return steps.rendered(form);
    case ReportForm::Json:
        return facts.rendered(form) + steps.rendered(form);
    case ReportForm::Text:
        break;
    }
    return fieldLines(facts) + u'\n' + steps.rendered(form);
}

QString yield(const YieldReport &report, YieldGrouping grouping, ReportForm form)
{
    // The columns depend on the grouping, and each row's group list is expected to hold as many
    // texts as the grouping adds: none, one, or two for Step.
    ReportTable table;
    switch (grouping) {
    case YieldGrouping::None:
        break;
    case YieldGrouping::Day:
        table.columns << ReportColumn{QStringLiteral("Tag"), QStringLiteral("day")};
        break;
    case YieldGrouping::Plan:
        table.columns << PlanColumn;
        break;
    case YieldGrouping::Station:
        table.columns << StationColumn;
        break;
    case YieldGrouping::Step:
        table.columns << PlanColumn << ReportColumn{QStringLiteral("Schritt"), QStringLiteral("step")};
        break;
    }
    table.columns << ReportColumn{QStringLiteral("Läufe"), QStringLiteral("runs"), {}, true}
                  << ReportColumn{QStringLiteral("Fehlgeschlagen"), QStringLiteral("failed"), {}, true};
    // A step has no units of its own: how often it passed where it ran.
    const bool ofUnits = grouping != YieldGrouping::Step;
    // First and last pass yield are shares of units: 3 first passed of 4 units shows "75,0 %", CSV
    // 75.0 and JSON 0.75.
    if (ofUnits)
        table.columns << ReportColumn{QStringLiteral("Prüflinge"), QStringLiteral("units"), {}, true}
                      << ReportColumn{QStringLiteral("Erster Lauf bestanden"), QStringLiteral("first_passed"), {}, true}
                      << ReportColumn{QStringLiteral("Letzter Lauf bestanden"), QStringLiteral("last_passed"), {}, true}
                      << ReportColumn{QStringLiteral("Erstausbeute"), QStringLiteral("first_pass_yield"),
                                      QStringLiteral("Erstausbeute (%)"), true}
                      << ReportColumn{QStringLiteral("Endausbeute"), QStringLiteral("last_pass_yield"),
                                      QStringLiteral("Endausbeute (%)"), true};
    else
        table.columns << ReportColumn{QStringLiteral("Bestanden"), QStringLiteral("passed_share"),
                                      QStringLiteral("Bestanden (%)"), true};
    for (const YieldRow &row : report.rows) {
        QList<ReportCell> cells;
        for (const QString &group : row.group)
            cells << ReportCell::text(group);
        cells << ReportCell::count(row.runs) << ReportCell::count(row.failed);
        if (ofUnits)
            cells << ReportCell::count(row.units) << ReportCell::count(row.firstPassed) << ReportCell::count(row.lastPassed)
                  << ReportCell::share(row.firstPassed, row.units) << ReportCell::share(row.lastPassed, row.units);
        else
            cells << ReportCell::share(row.runs - row.failed, row.runs);
        table.rows << cells;
    }
    ReportTable failing{{{QStringLiteral("Schritt"), QStringLiteral("failing_step")},
                         PlanColumn,
                         {QStringLiteral("Fehlschläge"), QStringLiteral("failures"), {}, true}},
                        {}};
    for (const FailingStep &step : report.failing)
        failing.rows << QList<ReportCell>{ReportCell::text(step.name), ReportCell::text(step.plan),
                                          ReportCell::count(step.failures)};
    // CSV holds only the yield table; JSON appends the failing steps as further lines, told apart
    // by their failing_step key.
    switch (form) {
    case ReportForm::Csv:
        return table.rendered(form);
    case ReportForm::Json:
        return table.rendered(form) + failing.rendered(form);
    case ReportForm::Text:
        break;
    }
    // Text with no counted rows says so and skips the failing list; the failing section appears
    // only when it has rows.
    if (report.rows.isEmpty())
        return QStringLiteral("Keine gezählten Läufe.\n");
    QString text = table.rendered(form);
    if (!failing.rows.isEmpty())
        text += QStringLiteral("\nHäufigste Fehlschläge:\n") + failing.rendered(form);
    return text;
}

} // namespace ResultsReports
