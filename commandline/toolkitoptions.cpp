/*
 * Takes Qt's toolkit options out of a raw argument list in one pass and keeps every other argument
 * in its order. The program name at index 0 is always kept.
 */
#include "commandline/toolkitoptions.h"

QStringList withoutToolkitOptions(const QStringList &rawArguments)
{
    // QGuiApplication's and QApplication's options, with and without a value.
    static const QStringList withValue{
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
        QStringLiteral("qwindowicon"), QStringLiteral("icon"), QStringLiteral("qwindowtitle"),
        QStringLiteral("title"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("session"),
        QStringLiteral("qmljsdebugger")};
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync"), QStringLiteral("widgetcount"), QStringLiteral("testability")};
    QStringList kept;
    for (qsizetype i = 0; i < rawArguments.size(); ++i) {
        const QString &argument = rawArguments.at(i);
        // Only single-dash arguments after the program name are candidates. A double-dash one such
        // as --style is kept, and so is a single-dash name that is in neither list.
        if (i > 0 && argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QStringLiteral("--"))) {
            // The name runs from after the dash to any '=': both '-style=fusion' and '-style' give
            // 'style'.
            const QString name = argument.mid(1).section(QLatin1Char('='), 0, 0);
            if (flags.contains(name))
                continue;
            if (withValue.contains(name)) {
                // Without '=', the value is the next argument and is dropped too, so '-style
                // fusion' loses both. When such an option comes last, i steps past the end and the
                // loop stops.
                if (!argument.contains(QLatin1Char('=')))
                    ++i; // its value
                continue;
            }
        }
        kept << argument;
    }
    return kept;
}
