// A configuration folder of the test program's own, so that no port chosen by the user or by
// another test comes in. Taken in initTestCase, before anything reads settings: Qt keeps the
// folder it finds first.
#pragma once

#include <QFile>
#include <QTemporaryDir>

struct OwnConfigFolder
{
    QTemporaryDir folder;

    void take() const { qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path())); }
    QString filePath(const QString &name) const { return folder.filePath(name); }
};
