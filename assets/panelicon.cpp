#include "assets/panelicon.h"

#include <QImageReader>
#include <QPixmap>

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
    // The sizes are written into the build, and each file is read as the PNG it is: finding them
    // by a name pattern would start a regular-expression engine, and a reader left to guess the
    // format loads every image plugin to ask it.
    static constexpr int sizes[] = {VELUNKA_WINDOW_ICON_SIZES};
    QIcon icon;
    for (const int size : sizes) {
        QImageReader reader(QStringLiteral(":/icon/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        qWarning("The panel's icon is missing from the program");
    return icon;
}
