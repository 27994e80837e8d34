// A plan (or any text) written into a test's folder, for velunka-cli to read.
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
