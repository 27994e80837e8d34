#include "plans/junitreport.h"

#include "protocol/pioprotocol.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// The counts of the suite; a step that has not ended counts as an error.
void writeCounts(QXmlStreamWriter &xml, const PlanRunRecord &record, qsizetype stepsEnded)
{
    int counts[4] = {};
    for (qsizetype k = 0; k < record.steps.size(); ++k)
        ++counts[int(k < stepsEnded ? record.steps[k].outcome : StepOutcome::Error)];
    xml.writeAttribute(QStringLiteral("tests"), QString::number(record.steps.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(counts[int(StepOutcome::Failed)]));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(counts[int(StepOutcome::Error)]));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(counts[int(StepOutcome::Skipped)]));
    xml.writeAttribute(QStringLiteral("time"), seconds(record.ms));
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
    lines << QStringLiteral("erwartet: %1").arg(step.expected);
    if (step.read)
        lines << QStringLiteral("gelesen: %1 (%2 %3, Antwort %4)")
                     .arg(step.read->text())
                     .arg(step.reads)
                     .arg(step.reads == 1 ? QStringLiteral("Abfrage") : QStringLiteral("Abfragen"))
                     .arg(hexBytes(step.read->reply));
    return lines.join(QLatin1Char('\n'));
}

void writeTestcase(QXmlStreamWriter &xml, const PlanRunRecord &record, const StepResult &step, bool ended)
{
    xml.writeStartElement(QStringLiteral("testcase"));
    xml.writeAttribute(QStringLiteral("name"), step.title);
    xml.writeAttribute(QStringLiteral("classname"), record.planName);
    xml.writeAttribute(QStringLiteral("time"), seconds(step.ms));
    // Where the step is written, for a CI server that links a case to its source.
    xml.writeAttribute(QStringLiteral("file"), record.planFile);
    xml.writeAttribute(QStringLiteral("line"), QString::number(step.line));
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
        xml.writeAttribute(QStringLiteral("type"), record.stopSignal != 0 ? QStringLiteral("Abbruch") : QStringLiteral("Leitung"));
        xml.writeCharacters(QStringLiteral("Schnittstelle %1: %2").arg(record.port, step.message));
        xml.writeEndElement();
        break;
    case StepOutcome::Skipped:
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
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), record.planName);
    writeCounts(xml, record, stepsEnded);

    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), record.planName);
    writeCounts(xml, record, stepsEnded);
    xml.writeAttribute(QStringLiteral("timestamp"), record.startedText());
    xml.writeAttribute(QStringLiteral("hostname"), record.hostName);

    xml.writeStartElement(QStringLiteral("properties"));
    writeProperty(xml, QStringLiteral("port"), record.port);
    writeProperty(xml, QStringLiteral("unit"), record.unit);
    writeProperty(xml, QStringLiteral("plan"), record.planFile);
    writeProperty(xml, QStringLiteral("version"), record.programVersion);
    xml.writeEndElement();

    for (qsizetype k = 0; k < record.steps.size(); ++k)
        writeTestcase(xml, record, record.steps[k], k < stepsEnded);
    if (!record.teardownError.isEmpty())
        xml.writeTextElement(QStringLiteral("system-err"),
                             QStringLiteral("Die Anfrage, die am Ende alle Ausgänge ausschaltet, ist fehlgeschlagen: %1")
                                 .arg(record.teardownError));
    xml.writeEndElement(); // testsuite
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
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
