// velunka-cli results and yield as a person, a script and a spreadsheet see them: real processes
// on a SQLite file the test fills itself, in Berlin's time zone. The text table, the JSON lines
// and the CSV of the runs, of one run's steps and of the yield; the filters from the command line
// (a day of --until taken whole, a unit with quotes and semicolons as written); the bad values,
// a run that isn't there and a database that isn't there.
#include "tests/support/expectedtexts.h"
#include "tests/support/postgresserver.h"
#include "tests/support/programrun.h"
#include "tests/support/storedruns.h"
#include "results/resultsdatabase.h"
#include "results/resultslocation.h"
#include "results/resultsschema.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A unit with an apostrophe, a double quote, a semicolon and an SQL comment; the filter rows and
// the server check expect it stored and matched exactly as written.
const QString Quoted = QStringLiteral("O'Brien\"; DROP TABLE runs; --");

// Builds a stored step with only its number, name and outcome; lineRuns fills the other fields
// afterwards where a test needs them.
StoredStep step(int number, const QString &name, const QString &outcome)
{
    StoredStep s;
    s.number = number;
    s.name = name;
    s.outcome = outcome;
    return s;
}

// Three runs of the 14th and one just after midnight of the 15th, Berlin time.
QList<StoredRun> lineRuns()
{
    const QString final = QStringLiteral("Endprüfung");
    // Its unit starts with '=', which runsAsCsv expects written as text with a leading apostrophe;
    // its three steps give a passed, a failed and a skipped step.
    StoredRun failed(QStringLiteral("8e2a1d3b"), QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("2026-12-14T11:00:00.000Z"),
                     QStringLiteral("failed"), final, QStringLiteral("Platz-2"), 987,
                     {step(1, QStringLiteral("Ruhe"), QStringLiteral("passed")),
                      step(2, QStringLiteral("B5 auf C0"), QStringLiteral("failed")),
                      step(3, QStringLiteral("Puls D3"), QStringLiteral("skipped"))});
    failed.steps[0].expected = QStringLiteral("C=0x00/0x03");
    failed.steps[0].read = QStringLiteral("B=0x21 C=0x00 D=0x0C");
    failed.steps[1].expected = QStringLiteral("C0=1 C1=0");
    failed.steps[1].read = QStringLiteral("B=0x21 C=0x02 D=0x0C");
    // The mismatch text becomes the step's message in the text, JSON and CSV views of this run.
    failed.steps[1].mismatches = QStringLiteral("C0 erwartet 1, gelesen 0; C1 erwartet 0, gelesen 1");
    failed.steps[1].reads = 6;
    failed.steps[1].ms = 512;
    failed.steps[2].action = QStringLiteral("pulse");
    // Step 3 has no mismatches, so it gets a message of its own; its action pulse is the only one
    // not shown as expect.
    failed.steps[2].message = QStringLiteral("übersprungen nach dem Fehler in Schritt 2: B5 auf C0");
    failed.steps[2].ms = 0;
    // Stored oldest first; the listings come out newest first, so that order is the program's own.
    return {
        StoredRun(QStringLiteral("7d1f0c2a"), QStringLiteral("SN-1"), QStringLiteral("2026-12-14T10:29:03.123Z"),
                  QStringLiteral("passed"), final, QStringLiteral("Platz-1"), 1234,
                  {step(1, QStringLiteral("Ruhe"), QStringLiteral("passed"))}),
        failed,
        StoredRun(QStringLiteral("5c0e9f1a"), Quoted, QStringLiteral("2026-12-14T12:00:00.000Z"), QStringLiteral("error"),
                  QStringLiteral("Eingang"), QStringLiteral("Platz-1"), 40,
                  {step(1, QStringLiteral("Ruhe"), QStringLiteral("error"))}),
        StoredRun(QStringLiteral("9f3b2e4c"), QString(), QStringLiteral("2026-12-14T23:30:00.000Z"), QStringLiteral("aborted"),
                  QStringLiteral("Eingang"), QStringLiteral("Platz-1"), 50),
    };
}

} // namespace

// Each slot runs velunka-cli as a separate process against the file initTestCase fills once, so
// the slots share the same four runs; aDayWhoseMidnightIsSkipped uses a file of its own.
class ResultsCliTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsAsText();
    void runsAsJson();
    void runsAsCsv();
    void runsThroughFilters_data();
    void runsThroughFilters();
    void oneRun();
    void yieldInEachForm();
    void yieldByDay();
    void aDayWhoseMidnightIsSkipped();
    void badValues_data();
    void badValues();
    void noSuchRun();
    void noDatabase();
    void sameAnswersFromPostgresql();

private:
    // Points a command at the test's own SQLite file by appending --results after the caller's
    // arguments; badValues and noDatabase call m_cli.run directly to choose their own.
    Finished cli(const QStringList &arguments) const
    {
        return m_cli.run(arguments + QStringList{QStringLiteral("--results"), QStringLiteral("sqlite:") + m_path});
    }

    // Holds the database file and serves as HOME for the processes; QTemporaryDir removes it when
    // the test object goes.
    QTemporaryDir m_folder;
    QString m_path;
    ProgramRun m_cli{QStringLiteral(VELUNKA_CLI_BINARY)};
};

// Runs once before all slots: fills the shared SQLite file and fixes the environment that every
// later cli call uses.
void ResultsCliTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_path = m_folder.filePath(QStringLiteral("results.sqlite"));
    {
        // A named connection, so filling the file leaves Qt's default connection alone; the inner
        // block ends the handle's life before removeDatabase, which wants no QSqlDatabase still in
        // use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filling"));
        database.setDatabaseName(m_path);
        QVERIFY(database.open());
        // Creates the SQLite schema in the empty file before any run is stored.
        ResultsSchema::bringUpToDate(database, ResultsDialect::Sqlite);
        for (const StoredRun &run : lineRuns())
            QVERIFY(storeRun(database, run));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("filling"));
    // Berlin's zone turns the stored UTC times into the local times the expected texts show, e.g.
    // 2026-12-14T10:29:03Z as 11:29:03.
    m_cli.environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    // Nothing of the machine's own database.
    m_cli.environment.remove(QStringLiteral("VELUNKA_RESULTS"));
    // HOME and XDG_DATA_HOME point into the temporary folder, so any default location the program
    // derives from them lies inside it.
    m_cli.environment.insert(QStringLiteral("HOME"), m_folder.path());
    m_cli.environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.filePath(QStringLiteral("data")));
}

void ResultsCliTest::runsAsText()
{
    const Finished finished = cli({QStringLiteral("results")});
    QCOMPARE(finished.err, QString());
    QCOMPARE(finished.exitStatus, 0);
    // Newest run first; the negative width in arg pads each verdict with spaces on its right. Only
    // the failed and the error run show a failed step, and the milliseconds of 10:29:03.123Z are
    // dropped.
    QCOMPARE(finished.out,
             QStringLiteral(
                 "Lauf      Beginn               Prüfling                       Plan        Station  Ergebnis           Dauer  Fehlgeschlagener Schritt\n"
                 // the verdicts, each in a column 15 wide
                 "9f3b2e4c  2026-12-15 00:30:00                                 Eingang     Platz-1  %1    50 ms\n"
                 "5c0e9f1a  2026-12-14 13:00:00  O'Brien\"; DROP TABLE runs; --  Eingang     Platz-1  %2    40 ms  Schritt 1: Ruhe\n"
                 "8e2a1d3b  2026-12-14 12:00:00  =HYPERLINK(\"x\")                Endprüfung  Platz-2  %3   987 ms  Schritt 2: B5 auf C0\n"
                 "7d1f0c2a  2026-12-14 11:29:03  SN-1                           Endprüfung  Platz-1  %4  1234 ms\n")
                 .arg(Expected::Aborted, -15)
                 .arg(Expected::EndedInError, -15)
                 .arg(Expected::NotPassed, -15)
                 .arg(Expected::Passed, -15));
}

void ResultsCliTest::runsAsJson()
{
    const Finished finished = cli({QStringLiteral("results"), QStringLiteral("--json")});
    QCOMPARE(finished.exitStatus, 0);
    // JSON output is one object per line, newest first, so index 2 is the failed run 8e2a1d3b and
    // index 0 the aborted one.
    const QStringList lines = finished.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QJsonParseError error{};
    // The start is given with Berlin's +01:00 offset, and the duration in seconds: 987 ms becomes
    // 0.987.
    const QJsonObject failed = QJsonDocument::fromJson(lines.at(2).toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(failed,
             (QJsonObject{{"run", "8e2a1d3b"},
                          {"started", "2026-12-14T12:00:00+01:00"},
                          {"unit", "=HYPERLINK(\"x\")"},
                          {"plan", "Endprüfung"},
                          {"station", "Platz-2"},
                          {"verdict", "failed"},
                          {"duration", 0.987},
                          {"failed_step", "Schritt 2: B5 auf C0"}}));
    const QJsonObject passed = QJsonDocument::fromJson(lines.at(3).toUtf8()).object();
    QCOMPARE(passed.value(QStringLiteral("verdict")).toString(), QStringLiteral("passed"));
    // value() gives undefined for a missing key, and undefined isn't null, so this requires
    // failed_step to be present and null when no step failed.
    QVERIFY(passed.value(QStringLiteral("failed_step")).isNull());
    QCOMPARE(QJsonDocument::fromJson(lines.at(0).toUtf8()).object().value(QStringLiteral("verdict")).toString(),
             QStringLiteral("aborted"));
}

void ResultsCliTest::runsAsCsv()
{
    // Only the two Endprüfung runs pass the plan filter. The unit gets a leading apostrophe, its
    // quotes doubled and the field quoted, and a run with no failed step ends its line with an
    // empty field.
    const Finished finished = cli({QStringLiteral("results"), QStringLiteral("--csv"), QStringLiteral("--plan"),
                                   QStringLiteral("Endprüfung")});
    QCOMPARE(finished.exitStatus, 0);
    // A unit that a spreadsheet would run as a formula stays text.
    QCOMPARE(finished.out,
             QStringLiteral("Lauf,Beginn,Prüfling,Plan,Station,Ergebnis,Dauer (s),Fehlgeschlagener Schritt\n"
                            "8e2a1d3b,2026-12-14T12:00:00+01:00,\"'=HYPERLINK(\"\"x\"\")\",Endprüfung,Platz-2,%1,0.987,"
                            "Schritt 2: B5 auf C0\n"
                            "7d1f0c2a,2026-12-14T11:29:03+01:00,SN-1,Endprüfung,Platz-1,%2,1.234,\n")
                 .arg(Expected::NotPassed, Expected::Passed));
    // Nothing matched: the header alone.
    QCOMPARE(cli({QStringLiteral("results"), QStringLiteral("--csv"), QStringLiteral("--unit"), QStringLiteral("SN-9")}).out,
             QStringLiteral("Lauf,Beginn,Prüfling,Plan,Station,Ergebnis,Dauer (s),Fehlgeschlagener Schritt\n"));
}

void ResultsCliTest::runsThroughFilters_data()
{
    // Filter arguments go to the program as separate arguments; each ids cell holds the expected
    // run ids, newest first, space-separated, and is empty when nothing matches.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("ids");
    QTest::newRow("a unit with quotes and semicolons") << QStringList{"--unit", Quoted} << "5c0e9f1a";
    // Matching is exact in case: sn-1 doesn't find the stored SN-1.
    QTest::newRow("a unit as written") << QStringList{"--unit", "sn-1"} << "";
    // --failed takes both the failed run and the one that ended in error.
    QTest::newRow("failed and error") << QStringList{"--failed"} << "5c0e9f1a 8e2a1d3b";
    QTest::newRow("a station") << QStringList{"--station", "Platz-2"} << "8e2a1d3b";
    // The 14th in Berlin: half past midnight of the 15th is not in it.
    QTest::newRow("until a day, all of it") << QStringList{"--until", "2026-12-14"} << "5c0e9f1a 8e2a1d3b 7d1f0c2a";
    // Half past midnight on the 15th in Berlin is 23:30 UTC on the 14th, and that run alone falls
    // on the 15th.
    QTest::newRow("since a day") << QStringList{"--since", "2026-12-15"} << "9f3b2e4c";
    // A local time without seconds: 12:00 in Berlin is 11:00 UTC, the failed run's exact start,
    // and that run is included.
    QTest::newRow("since a local time") << QStringList{"--since", "2026-12-14T12:00"} << "9f3b2e4c 5c0e9f1a 8e2a1d3b";
    // A space in place of the T is accepted, and the run starting at exactly 12:00 local is still
    // included.
    QTest::newRow("until a local time, its moment in") << QStringList{"--until", "2026-12-14 12:00"} << "8e2a1d3b 7d1f0c2a";
    // SN-1 began at 10:29:03.123 UTC, 123 ms after this moment, so no run is left.
    QTest::newRow("until a time in UTC") << QStringList{"--until", "2026-12-14T10:29:03Z"} << "";
    // --limit 1 keeps only the newest run; the next row shows that 0 keeps all four.
    QTest::newRow("the newest") << QStringList{"--limit", "1"} << "9f3b2e4c";
    QTest::newRow("all of them") << QStringList{"--limit", "0"} << "9f3b2e4c 5c0e9f1a 8e2a1d3b 7d1f0c2a";
}

void ResultsCliTest::runsThroughFilters()
{
    QFETCH(QStringList, arguments);
    // --json comes before the row's arguments; each output line's run field is collected in output
    // order.
    const Finished finished = cli(QStringList{QStringLiteral("results"), QStringLiteral("--json")} + arguments);
    QCOMPARE(finished.err, QString());
    QCOMPARE(finished.exitStatus, 0);
    QStringList ids;
    for (const QString &line : finished.out.split(u'\n', Qt::SkipEmptyParts))
        ids << QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("run")).toString();
    QTEST(ids.join(u' '), "ids");
}

void ResultsCliTest::oneRun()
{
    const Finished text = cli({QStringLiteral("results"), QStringLiteral("8e2a1d3b")});
    QCOMPARE(text.err, QString());
    QCOMPARE(text.exitStatus, 0);
    // One run shows its own fields first, with times in Berlin, then its steps in a table; Ende,
    // Platz, Schnittstelle, Plan-Hash, Programm and step 1's reads and duration are not set in
    // lineRuns itself.
    QCOMPARE(text.out,
             QStringLiteral("Lauf:                     8e2a1d3b\n"
                            "Beginn:                   2026-12-14 12:00:00\n"
                            "Ende:                     2026-12-14 12:00:00\n"
                            "Prüfling:                 =HYPERLINK(\"x\")\n"
                            "Plan:                     Endprüfung\n"
                            "Station:                  Platz-2\n"
                            "Ergebnis:                 %1\n"
                            "Dauer:                    987 ms\n"
                            "Fehlgeschlagener Schritt: Schritt 2: B5 auf C0\n"
                            "Platz:                    2\n"
                            "Schnittstelle:            /dev/ttyUSB0\n"
                            "Plan-Hash:                9f2c\n"
                            "Programm:                 velunka-cli 1.0\n"
                            "\n"
                            "Nr.  Schritt    Aktion  Ergebnis      Erwartet     Gelesen               Abfragen   Dauer  Meldung\n"
                            "  1  Ruhe       expect  ok            C=0x00/0x03  B=0x21 C=0x00 D=0x0C         1  100 ms\n"
                            "  2  B5 auf C0  expect  FEHLER        C0=1 C1=0    B=0x21 C=0x02 D=0x0C         6  512 ms  C0 erwartet 1, gelesen 0; C1 erwartet 0, gelesen 1\n"
                            "  3  Puls D3    pulse   übersprungen                                            1    0 ms  übersprungen nach dem Fehler in Schritt 2: B5 auf C0\n")
                 .arg(Expected::NotPassed));

    // The JSON form is one line for the run and one for each of its three steps, so four lines.
    const Finished json = cli({QStringLiteral("results"), QStringLiteral("8e2a1d3b"), QStringLiteral("--json")});
    QCOMPARE(json.exitStatus, 0);
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const QJsonObject run = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
    QCOMPARE(run.value(QStringLiteral("run")).toString(), QStringLiteral("8e2a1d3b"));
    QCOMPARE(run.value(QStringLiteral("ended")).toString(), QStringLiteral("2026-12-14T12:00:00+01:00"));
    // The socket field is the number shown as Platz in the text form.
    QCOMPARE(run.value(QStringLiteral("socket")).toInt(), 2);
    // Step 2's 512 ms becomes 0.512 seconds, and its mismatch text becomes the message.
    QCOMPARE(QJsonDocument::fromJson(lines.at(2).toUtf8()).object(),
             (QJsonObject{{"step", 2},
                          {"name", "B5 auf C0"},
                          {"action", "expect"},
                          {"result", "failed"},
                          {"expected", "C0=1 C1=0"},
                          {"read", "B=0x21 C=0x02 D=0x0C"},
                          {"reads", 6},
                          {"duration", 0.512},
                          {"message", "C0 erwartet 1, gelesen 0; C1 erwartet 0, gelesen 1"}}));

    const Finished csv = cli({QStringLiteral("results"), QStringLiteral("8e2a1d3b"), QStringLiteral("--csv")});
    // Only the header and step 1 are compared; the CSV writes step 1's 100 ms as 0.100 and leaves
    // its message empty.
    QCOMPARE(csv.out.section(u'\n', 0, 1),
             QStringLiteral("Nr.,Schritt,Aktion,Ergebnis,Erwartet,Gelesen,Abfragen,Dauer (s),Meldung\n"
                            "1,Ruhe,expect,ok,C=0x00/0x03,B=0x21 C=0x00 D=0x0C,1,0.100,"));
}

void ResultsCliTest::yieldInEachForm()
{
    // Counted: SN-1 passed, =HYPERLINK failed, the quoted unit's error; the aborted run not at all.
    const Finished text = cli({QStringLiteral("yield")});
    QCOMPARE(text.err, QString());
    QCOMPARE(text.exitStatus, 0);
    // Three counted runs on three units, two of them failed (the failed and the error run), one
    // passing on its first and last run: 1 of 3 gives 33,3 %, with a decimal comma in the text
    // form.
    QCOMPARE(text.out,
             QStringLiteral("Läufe  Fehlgeschlagen  Prüflinge  Erster Lauf bestanden  Letzter Lauf bestanden  Erstausbeute  Endausbeute\n"
                            "    3               2          3                      1                       1        33,3 %       33,3 %\n"
                            "\n"
                            "Häufigste Fehlschläge:\n"
                            "Schritt    Plan        Fehlschläge\n"
                            "Ruhe       Eingang               1\n"
                            "B5 auf C0  Endprüfung            1\n"));
    // By plan, the JSON lines are the plans, Eingang then Endprüfung, followed by the failing
    // steps.
    const Finished json = cli({QStringLiteral("yield"), QStringLiteral("--json"), QStringLiteral("--by"), QStringLiteral("plan")});
    QCOMPARE(json.exitStatus, 0);
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // Endprüfung has two runs on two units, SN-1 passed and the other failed: 1 of 2 gives 0.5.
    QCOMPARE(QJsonDocument::fromJson(lines.at(1).toUtf8()).object(),
             (QJsonObject{{"plan", "Endprüfung"},
                          {"runs", 2},
                          {"failed", 1},
                          {"units", 2},
                          {"first_passed", 1},
                          {"last_passed", 1},
                          {"first_pass_yield", 0.5},
                          {"last_pass_yield", 0.5}}));
    // As many failures: by plan, then by step.
    QCOMPARE(QJsonDocument::fromJson(lines.at(2).toUtf8()).object(),
             (QJsonObject{{"failing_step", "Ruhe"}, {"plan", "Eingang"}, {"failures", 1}}));
    const Finished csv = cli({QStringLiteral("yield"), QStringLiteral("--csv"), QStringLiteral("--by"), QStringLiteral("station")});
    // Platz-1 holds SN-1's pass and the quoted unit's error, 1 of 2 passed; Platz-2 has only the
    // failed run. CSV percentages use a decimal point.
    QCOMPARE(csv.out, QStringLiteral("Station,Läufe,Fehlgeschlagen,Prüflinge,Erster Lauf bestanden,Letzter Lauf bestanden,"
                                     "Erstausbeute (%),Endausbeute (%)\n"
                                     "Platz-1,2,1,2,1,1,50.0,50.0\n"
                                     "Platz-2,1,1,1,0,0,0.0,0.0\n"));
    // A step where it ran: "Puls D3" was skipped, the aborted run not counted.
    const Finished steps = cli({QStringLiteral("yield"), QStringLiteral("--csv"), QStringLiteral("--by"), QStringLiteral("step")});
    // Endprüfung's Ruhe ran twice and passed both times, while its step 2 failed once; Eingang's
    // Ruhe failed in the error run.
    QCOMPARE(steps.out, QStringLiteral("Plan,Schritt,Läufe,Fehlgeschlagen,Bestanden (%)\n"
                                       "Eingang,Ruhe,1,1,0.0\n"
                                       "Endprüfung,B5 auf C0,1,1,0.0\n"
                                       "Endprüfung,Ruhe,2,0,100.0\n"));
}

void ResultsCliTest::yieldByDay()
{
    // Midnight in Berlin, not in UTC: the aborted run of the 15th is not counted, so the 15th has
    // no row; the error run at 13:00 is the 14th's.
    const Finished finished = cli({QStringLiteral("yield"), QStringLiteral("--by"), QStringLiteral("day"), QStringLiteral("--csv")});
    QCOMPARE(finished.err, QString());
    // section from the second line on drops the header; all three counted runs fall on the 14th in
    // Berlin.
    QCOMPARE(finished.out.section(u'\n', 1), QStringLiteral("2026-12-14,3,2,3,1,1,33.3,33.3\n"));
    // From the 15th on only the aborted run is left, and it isn't counted, so the text says there
    // are no counted runs.
    const Finished spanned = cli({QStringLiteral("yield"), QStringLiteral("--since"), QStringLiteral("2026-12-15")});
    QCOMPARE(spanned.out, QStringLiteral("Keine gezählten Läufe.\n"));
}

// Chile's summer time begins on 2026-09-06: at 00:00 the clocks go to 01:00. A run at 23:30 the
// evening before (03:30 UTC) and one at 01:30 (04:30 UTC): --since, --until and --by day put each
// on the same day.
void ResultsCliTest::aDayWhoseMidnightIsSkipped()
{
    // A separate file, so the two Santiago runs don't mix with the Berlin runs the other slots
    // read.
    const QString path = m_folder.filePath(QStringLiteral("santiago.sqlite"));
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("santiago"));
        database.setDatabaseName(path);
        QVERIFY(database.open());
        ResultsSchema::bringUpToDate(database, ResultsDialect::Sqlite);
        QVERIFY(storeRun(database, StoredRun(QStringLiteral("abend"), QStringLiteral("SN-1"), QStringLiteral("2026-09-06T03:30:00.000Z"))));
        QVERIFY(storeRun(database, StoredRun(QStringLiteral("nacht"), QStringLiteral("SN-2"), QStringLiteral("2026-09-06T04:30:00.000Z"))));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("santiago"));
    ProgramRun chile = m_cli;
    // Runs these calls with Santiago's zone in place of Berlin's.
    chile.environment.insert(QStringLiteral("TZ"), QStringLiteral("America/Santiago"));
    // Lists the units of the runs a results filter returns, read from each JSON line's unit field,
    // newest first.
    const auto units = [&](const QStringList &filter) {
        const Finished finished = chile.run(QStringList{QStringLiteral("results"), QStringLiteral("--json")} + filter
                                            + QStringList{QStringLiteral("--results"), QStringLiteral("sqlite:") + path});
        QStringList found;
        for (const QString &line : finished.out.split(u'\n', Qt::SkipEmptyParts))
            found << QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("unit")).toString();
        return found;
    };
    // The 6th has no 00:00 in Santiago, yet --since that day still leaves out the evening run of
    // the 5th and takes in the 01:30 run.
    QCOMPARE(units({QStringLiteral("--since"), QStringLiteral("2026-09-06")}), QStringList{"SN-2"});
    // --until the 5th takes the whole of that day, up to the skipped midnight, and so only the
    // 23:30 run.
    QCOMPARE(units({QStringLiteral("--until"), QStringLiteral("2026-09-05")}), QStringList{"SN-1"});
    const Finished byDay = chile.run({QStringLiteral("yield"), QStringLiteral("--by"), QStringLiteral("day"), QStringLiteral("--csv"),
                                      QStringLiteral("--results"), QStringLiteral("sqlite:") + path});
    // Each day gets one row for its one run, and both rows show that run counted as passed, giving
    // 100.0 both ways.
    QCOMPARE(byDay.out.section(u'\n', 1), QStringLiteral("2026-09-05,1,0,1,1,1,100.0,100.0\n2026-09-06,1,0,1,1,1,100.0,100.0\n"));
}

void ResultsCliTest::badValues_data()
{
    // Each row holds the arguments as given and the complaint text that badValues expects, wrapped
    // by Expected::cliComplaint.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    // 30 February is well formed but not a real date, and it is refused just like a German-style
    // date.
    QTest::newRow("a day that is not") << QStringList{"results", "--since", "2026-02-30"}
                                       << "Ungültiges Datum für --since: \"2026-02-30\" (erlaubt sind ein Tag wie 2026-12-14 "
                                          "oder eine Zeit wie 2026-12-14T08:00 oder 2026-12-14T08:00:00Z)";
    QTest::newRow("a German date") << QStringList{"yield", "--until", "14.12.2026"}
                                   << "Ungültiges Datum für --until: \"14.12.2026\" (erlaubt sind ein Tag wie 2026-12-14 "
                                      "oder eine Zeit wie 2026-12-14T08:00 oder 2026-12-14T08:00:00Z)";
    QTest::newRow("until before since") << QStringList{"results", "--since", "2026-12-15", "--until", "2026-12-14"}
                                        << "--until liegt vor --since: kein Lauf kann dazwischen liegen.";
    QTest::newRow("by week") << QStringList{"yield", "--by", "week"}
                             << "Ungültige Gruppierung für --by: \"week\" (erlaubt sind day, plan, station, step)";
    // The range for --limit is 0 to 1000000, so both a negative count and a word are refused.
    QTest::newRow("limit -1") << QStringList{"results", "--limit", "-1"}
                              << Expected::badCount("--limit", "-1", "0 bis 1000000; 0 zeigt alle");
    QTest::newRow("limit ten") << QStringList{"results", "--limit", "zehn"}
                               << Expected::badCount("--limit", "zehn", "0 bis 1000000; 0 zeigt alle");
    QTest::newRow("json and csv") << QStringList{"results", "--json", "--csv"} << "--json und --csv schließen einander aus.";
    // --unit= gives the option an empty value, which counts as no value.
    QTest::newRow("an empty unit") << QStringList{"results", "--unit="} << Expected::optionNeedsValue("--unit");
    QTest::newRow("a filter with a run") << QStringList{"results", "8e2a1d3b", "--failed"}
                                         << "Mit einem Lauf gilt die Option --failed nicht.";
    QTest::newRow("two runs") << QStringList{"results", "8e2a1d3b", "7d1f0c2a"} << Expected::unexpectedArgument("7d1f0c2a");
    QTest::newRow("by on results") << QStringList{"results", "--by", "day"}
                                   << Expected::cliOptionOnlyFor("--by", "yield", "results");
    QTest::newRow("since on read") << QStringList{"read", "--since", "2026-12-14"}
                                   << Expected::cliOptionOnlyFor("--since", "results und yield", "read");
    QTest::newRow("results on read") << QStringList{"read", "--results", "none"}
                                     << Expected::cliOptionOnlyFor("--results", "test, results und yield", "read");
    QTest::newRow("a filter with sync") << QStringList{"results", "sync", "--unit", "SN-1"}
                                        << "results sync nimmt die Option --unit nicht.";
    // With none as the results database, yield has nothing to read from.
    QTest::newRow("nothing to ask") << QStringList{"yield", "--results", "none"}
                                    << "Mit der Ergebnisdatenbank none gibt es nichts zu fragen.";
    QTest::newRow("csv on yield takes no file") << QStringList{"yield", "--csv=ausbeute.csv"}
                                                << Expected::optionTakesNoValue("--csv");
}

void ResultsCliTest::badValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    // m_cli.run rather than cli, so no --results is appended and each row's arguments are exactly
    // what the program gets.
    const Finished finished = m_cli.run(arguments);
    QCOMPARE(finished.err, Expected::cliComplaint(complaint));
    QCOMPARE(finished.out, QString());
    // A usage complaint goes to standard error alone and ends with exit status 2.
    QCOMPARE(finished.exitStatus, 2);
}

void ResultsCliTest::noSuchRun()
{
    // The id lacks the last character of 8e2a1d3b, and no run is found by it, so it is not taken
    // as a prefix.
    const Finished finished = cli({QStringLiteral("results"), QStringLiteral("8e2a1d3")});
    QCOMPARE(finished.err, QStringLiteral("velunka-cli: Fehler 8104: Die Ergebnisdatenbank hat keinen Lauf \"8e2a1d3\"\n"));
    QCOMPARE(finished.out, QString());
    // A database answer rather than a usage complaint: error 8104 on standard error, nothing on
    // standard output, exit status 6.
    QCOMPARE(finished.exitStatus, 6);
}

void ResultsCliTest::noDatabase()
{
    // Asking makes no database where there is none.
    const QString missing = m_folder.filePath(QStringLiteral("keine.sqlite"));
    // The path goes straight to m_cli.run, so the file named is the missing one, not the test's.
    const Finished finished = m_cli.run({QStringLiteral("yield"), QStringLiteral("--results"), QStringLiteral("sqlite:") + missing});
    QCOMPARE(finished.exitStatus, 6);
    // Only the start of the message is fixed; it must also name the missing path.
    QVERIFY2(finished.err.startsWith(QStringLiteral("velunka-cli: Fehler 8101: ")), qPrintable(finished.err));
    QVERIFY2(finished.err.contains(missing), qPrintable(finished.err));
    QVERIFY(!QFile::exists(missing));
}

// A line's server with the same runs: every question answered as from the station's file, the
// days in Berlin too.
void ResultsCliTest::sameAnswersFromPostgresql()
{
    // The slot needs a running PostgreSQL server; server.failure() says why when there is none.
    PostgresServer server;
    QVERIFY2(server.ok(), qPrintable(server.failure()));
    QVERIFY2(server.createDatabase(QStringLiteral("line")), qPrintable(server.failure()));
    const QString url = server.socketUrl(QStringLiteral("line"));
    {
        // The database object lives only within the block, so the runs are stored and the object
        // is gone before any process asks.
        ResultsDatabase database(parseResultsLocation(url));
        for (const StoredRun &run : lineRuns())
            QVERIFY(storeRun(database.sql(), run));
    }
    // Questions covering listings, filters, one run and every yield grouping, each in the same
    // argument form the file runs are asked in.
    const QList<QStringList> questions{
        {"results"},
        {"results", "--json", "--until", "2026-12-14"},
        {"results", "--csv", "--unit", Quoted},
        {"results", "8e2a1d3b"},
        {"results", "8e2a1d3b", "--json"},
        {"yield"},
        {"yield", "--by", "day", "--csv"},
        {"yield", "--by", "plan", "--json"},
        {"yield", "--by", "step"},
    };
    for (const QStringList &question : questions) {
        const Finished fromFile = cli(question);
        // The server URL takes the SQLite file's place; only the server's exit status is checked,
        // and its output must equal the file's exactly.
        const Finished fromServer = m_cli.run(question + QStringList{QStringLiteral("--results"), url});
        QVERIFY2(fromServer.exitStatus == 0, qPrintable(question.join(u' ') + QStringLiteral(": ") + fromServer.err));
        QCOMPARE(fromServer.out, fromFile.out);
    }
}

// No widgets are needed: the slots only start processes and open SQL connections.
QTEST_GUILESS_MAIN(ResultsCliTest)
#include "test_resultscli.moc"
