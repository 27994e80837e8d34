/*
 * Builds JUnit XML from plan run records, with one testsuite per socket under a single testsuites
 * root, and writes it to disk. countsOf counts every step past stepsEnded as an error, and
 * writeTestcase gives those same steps an abort error, so a file written mid-run is still a
 * complete report. The single-record overloads wrap the record as socket 0, which leaves the suite
 * name bare and leaves out the socket property. writeJunitFile goes through QSaveFile, so the file
 * at the path is replaced only when the whole write has succeeded.
 */
#include "plans/junitreport.h"

#include "protocol/pioprotocol.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

QString seconds(qint64 ms)
{
    // Milliseconds as seconds with three decimals: 1234 gives 1.234, and 5 gives 0.005.
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

struct SuiteCounts
{
    int tests = 0;
    // Indexed by int(StepOutcome), one slot per case of writeTestcase's switch; passes are seen
    // only through tests.
    int outcomes[4] = {};
    qint64 ms = 0;
};

// A step that has not ended counts as an error.
SuiteCounts countsOf(const PlanRunRecord &record, qsizetype stepsEnded)
{
    SuiteCounts counts;
    for (qsizetype k = 0; k < record.steps.size(); ++k)
        ++counts.outcomes[int(k < stepsEnded ? record.steps[k].outcome : StepOutcome::Error)];
    counts.tests = int(record.steps.size());
    counts.ms = record.ms;
    return counts;
}

void writeCounts(QXmlStreamWriter &xml, const SuiteCounts &counts)
{
    xml.writeAttribute(QStringLiteral("tests"), QString::number(counts.tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(counts.outcomes[int(StepOutcome::Failed)]));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(counts.outcomes[int(StepOutcome::Error)]));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(counts.outcomes[int(StepOutcome::Skipped)]));
    xml.writeAttribute(QStringLiteral("time"), seconds(counts.ms));
}

void writeProperty(QXmlStreamWriter &xml, const QString &name, const QString &value)
{
    xml.writeEmptyElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), value);
}

// What a person looking into the failure wants beside the message: every check that failed,
// what was expected, and the reading with its reply.
QString failureDetails(const StepResult &step)
{
    QStringList lines;
    for (const Mismatch &mismatch : step.mismatches)
        lines << mismatch.text();
    // The expected summary always follows the mismatches, and the read line is added only when a
    // reading was taken.
    lines << QStringLiteral("erwartet: %1").arg(step.expected);
    if (step.read)
        lines << QStringLiteral("gelesen: %1 (%2 %3, Antwort %4)")
                     .arg(step.read->text())
                     .arg(step.reads)
                     .arg(step.reads == 1 ? QStringLiteral("Abfrage") : QStringLiteral("Abfragen"))
                     .arg(hexBytes(step.read->reply));
    return lines.join(QLatin1Char('\n'));
}

// The plan's name, and on a station the socket's: the suites and their cases stay apart for a CI
// server, which tells cases by their class and name.
QString suiteName(const PlanRunRecord &record, int socket)
{
    // Socket 0 is a lone panel and keeps the bare plan name; plan X on socket 2 becomes "X, Nest
    // 2".
    return socket == 0 ? record.planName : QStringLiteral("%1, Nest %2").arg(record.planName).arg(socket);
}

void writeTestcase(QXmlStreamWriter &xml, const PlanRunRecord &record, int socket, const StepResult &step, bool ended)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), step.title);
    xml.writeAttribute(QStringLiteral("classname"), suiteName(record, socket));
    xml.writeAttribute(QStringLiteral("time"), seconds(step.ms));
    // Where the step is written, for a CI server that links a case to its source.
    xml.writeAttribute(QStringLiteral("file"), record.planFile);
    xml.writeAttribute(QStringLiteral("line"), QString::number(step.line));
    // A step the run has not reached gets an abort error whatever its stored outcome; both the
    // error and the testcase are closed before returning.
    if (!ended) {
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("message"), StepMessage::runNotEnded());
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("Abbruch"));
        xml.writeEndElement();
        xml.writeEndElement();
        return;
    }
    switch (step.outcome) {
    case StepOutcome::Passed:
        break;
    case StepOutcome::Failed:
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("message"), step.summary());
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("Erwartung"));
        xml.writeCharacters(failureDetails(step));
        xml.writeEndElement();
        break;
    case StepOutcome::Error:
        xml.writeStartElement(QStringLiteral("error"));
        xml.writeAttribute(QStringLiteral("message"), step.message);
        // The type is Abbruch when the record holds a stop signal, otherwise Leitung, and the text
        // names the port.
        xml.writeAttribute(QStringLiteral("type"), record.stopSignal != 0 ? QStringLiteral("Abbruch") : QStringLiteral("Leitung"));
        xml.writeCharacters(QStringLiteral("Schnittstelle %1: %2").arg(record.port, step.message));
        xml.writeEndElement();
        break;
    case StepOutcome::Skipped:
        // writeEmptyElement leaves the element open for attributes, so the message lands on
        // skipped itself.
        xml.writeEmptyElement(QStringLiteral("skipped"));
        xml.writeAttribute(QStringLiteral("message"), step.message);
        break;
    }
    xml.writeEndElement();
}

} // namespace

QByteArray junitXml(const PlanRunRecord &record)
{
    return junitXml(record, record.steps.size());
}

QByteArray junitXml(const PlanRunRecord &record, qsizetype stepsEnded)
{
    return junitXml(QList<JunitSocketSuite>{{0, &record, stepsEnded}});
}

QByteArray junitXml(const QList<JunitSocketSuite> &suites)
{
    // The root counts every suite's cases; its time is the longest suite's, as the suites ran at once.
    SuiteCounts all;
    for (const JunitSocketSuite &suite : suites) {
        const SuiteCounts counts = countsOf(*suite.record, suite.stepsEnded);
        all.tests += counts.tests;
        for (int k = 0; k < 4; ++k)
            all.outcomes[k] += counts.outcomes[k];
        all.ms = std::max(all.ms, counts.ms);
    }
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    // With no suites the root gets an empty name and all-zero counts.
    xml.writeAttribute(QStringLiteral("name"), suites.isEmpty() ? QString() : suites.first().record->planName);
    writeCounts(xml, all);

    for (const JunitSocketSuite &suite : suites) {
        const PlanRunRecord &record = *suite.record;
        xml.writeStartElement(QStringLiteral("testsuite"));
        xml.writeAttribute(QStringLiteral("name"), suiteName(record, suite.socket));
        writeCounts(xml, countsOf(record, suite.stepsEnded));
        xml.writeAttribute(QStringLiteral("timestamp"), record.startedText());
        xml.writeAttribute(QStringLiteral("hostname"), record.hostName);

        xml.writeStartElement(QStringLiteral("properties"));
        writeProperty(xml, QStringLiteral("port"), record.port);
        writeProperty(xml, QStringLiteral("unit"), record.unit);
        // The socket property is written only on a station, by the same rule as suiteName.
        if (suite.socket != 0)
            writeProperty(xml, QStringLiteral("socket"), QString::number(suite.socket));
        writeProperty(xml, QStringLiteral("plan"), record.planFile);
        writeProperty(xml, QStringLiteral("version"), record.programVersion);
        xml.writeEndElement();

        // Every step of the record is written, ended or not, so the cases add up to the tests
        // count.
        for (qsizetype k = 0; k < record.steps.size(); ++k)
            writeTestcase(xml, record, suite.socket, record.steps[k], k < suite.stepsEnded);
        // A failed final request to switch all outputs off changes no case's outcome and shows up
        // only as suite-level error text.
        if (!record.teardownError.isEmpty())
            xml.writeTextElement(QStringLiteral("system-err"),
                                 QStringLiteral("Die Anfrage, die am Ende alle Ausgänge ausschaltet, ist fehlgeschlagen: %1")
                                     .arg(record.teardownError));
        xml.writeEndElement(); // testsuite
    }
    xml.writeEndElement(); // testsuites
    xml.writeEndDocument();
    return bytes;
}

bool writeJunitFile(const QString &path, const QByteArray &xml, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // QSaveFile renames even when the bytes it had buffered did not reach the disk: the flush is
    // checked here, and a failed one leaves the old file.
    if (file.write(xml) != xml.size() || !file.flush()) {
        *error = file.errorString();
        // Discards the temporary file, so the file at the path stays as it was.
        file.cancelWriting();
        return false;
    }
    // Only commit puts the new bytes at the path; when it fails, its error text is passed on.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
