// A JUnit file as a CI server takes it in: the root, each suite with its properties, and each case
// with what became of it; for the tests of velunka-cli's reports, of one socket and of several.
#pragma once

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>

struct JunitCase
{
    QString name;
    QString classname;
    QString time;
    int line = 0;
    QString file;
    QString result = QStringLiteral("passed"); // failure, error or skipped for the element inside
    QString message;
    QString text;
};

struct JunitSuite
{
    QXmlStreamAttributes attributes;
    QMap<QString, QString> properties;
    QList<JunitCase> cases;
};

struct JunitFile
{
    QString root;
    QXmlStreamAttributes rootAttributes;
    QList<JunitSuite> suites;
    QString error; // the reader's complaint, if there is no file or it is not well-formed XML
};

inline JunitFile readJunit(const QString &path)
{
    JunitFile report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.error = QStringLiteral("no file");
        return report;
    }
    QXmlStreamReader xml(file.readAll());
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::EndDocument) {
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (report.root.isEmpty()) {
            report.root = name;
            report.rootAttributes = attributes;
            if (name != QLatin1String("testsuite"))
                continue;
        }
        if (name == QLatin1String("testsuite")) {
            report.suites.append({attributes, {}, {}});
        } else if (report.suites.isEmpty()) {
            continue;
        } else if (name == QLatin1String("property")) {
            report.suites.last().properties.insert(attributes.value("name").toString(), attributes.value("value").toString());
        } else if (name == QLatin1String("testcase")) {
            JunitCase testcase;
            testcase.name = attributes.value("name").toString();
            testcase.classname = attributes.value("classname").toString();
            testcase.time = attributes.value("time").toString();
            testcase.file = attributes.value("file").toString();
            testcase.line = attributes.value("line").toInt();
            report.suites.last().cases.append(testcase);
        } else if (name == QLatin1String("failure") || name == QLatin1String("error") || name == QLatin1String("skipped")) {
            if (report.suites.last().cases.isEmpty())
                continue;
            JunitCase &testcase = report.suites.last().cases.last();
            testcase.result = name;
            testcase.message = attributes.value("message").toString();
            testcase.text = xml.readElementText();
        }
    }
    if (xml.hasError())
        report.error = xml.errorString();
    return report;
}
