#include "panelicon.h"

#include <QDir>

// Registered on first use, as the button images are: the linker would drop the resource object
// of a static library that nothing refers to.
static void registerIconResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(panelicon);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon panelIcon()
{
    registerIconResources();
    // Each file is named by its size; QIcon reads a file only when that size is asked for.
    const QDir folder(QStringLiteral(":/icon"));
    QIcon icon;
    for (const QString &name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const int size = QStringView(name).chopped(4).toInt();
        if (size > 0)
            icon.addFile(folder.filePath(name), QSize(size, size));
    }
    if (icon.isNull())
        qWarning("The panel's icon is missing from the program");
    return icon;
}
