// Draws the panel's icon for installing it:  make-panel-icon <folder> <size>...
// writes <folder>/scalable.svg and <folder>/<size>.png for every size given.
#include "assets/paneliconart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // With fewer than three arguments there is no folder or no size; exit status 2 marks a usage
    // error, and 1 marks a folder or file that could not be made.
    if (args.size() < 3) {
        err << "usage: make-panel-icon <folder> <size>...\n";
        return 2;
    }
    QList<int> sizes;
    for (const QString &arg : args.mid(2)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        // toInt fails on anything that is not a whole number. Each size must lie in 8..1024
        // inclusive, and the first bad one ends the run before the folder or any file is touched.
        if (!ok || size < 8 || size > 1024) {
            err << "not a size from 8 to 1024: " << arg << '\n';
            return 2;
        }
        sizes << size;
    }
    const QDir folder(args.at(1));
    // mkpath makes every missing parent as well, and it succeeds when the folder is already there.
    if (!QDir().mkpath(folder.path())) {
        err << "cannot make the folder " << folder.path() << '\n';
        return 1;
    }

    QFile svg(folder.filePath(QStringLiteral("scalable.svg")));
    // The SVG counts as written only if open, write and flush all succeed. Truncate drops the tail
    // of a longer file left from an earlier run.
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(PanelIconArt::svg()) < 0
        || !svg.flush()) {
        err << "cannot write " << svg.fileName() << '\n';
        return 1;
    }
    // Sizes are written in the order given; a size given twice just writes its PNG again.
    for (int size : sizes) {
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(size));
        if (!PanelIconArt::render(size).save(path, "PNG", 9)) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
