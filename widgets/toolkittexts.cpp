/*
 * Installs Qt's German translation at most once per program, trying the program's own translations
 * folder before Qt's.
 */
#include "widgets/toolkittexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool useGermanToolkitTexts()
{
    // After a success, later calls return true without adding a second translator. A failed call
    // leaves this false, so the next call searches again.
    static bool loaded = false;
    if (loaded)
        return true;
    // The application owns the translator, so an installed one lives as long as the program. It is
    // deleted when no folder has the file.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_de"), folder)) {
            QCoreApplication::installTranslator(translator);
            loaded = true;
            return true;
        }
    }
    delete translator;
    return false;
}
