// A plan (or any text) written into a test's folder, for velunka-cli or the station to read.
#pragma once

#include <QFile>
#include <QTemporaryDir>

// Its path, or empty where it could not be written whole.
inline QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return {};
    return path;
}

// A plan, "plan.yaml" unless named otherwise.
inline QString writePlan(const QTemporaryDir &folder, const QByteArray &text, const QString &name = QStringLiteral("plan.yaml"))
{
    return writeFile(folder, name, text);
}
