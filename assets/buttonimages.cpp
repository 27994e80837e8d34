#include "assets/buttonimages.h"

#include <QImageReader>
#include <QtGlobal>

// The linker drops a static library's resource object unless something refers to
// it, so the images register themselves here, at global scope as the macro needs.
static void registerButtonResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(buttonimages);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

QImage loadButtonImage(const char *path)
{
    registerButtonResources();
    const QString name = QString::fromLatin1(path);
    // Named format, no probing: otherwise every image plugin is loaded to be asked about BMP.
    QImageReader reader(name, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        qWarning("Button image %s is missing from the program", path);
    return image;
}

} // namespace

const QImage &lightButtonImage()
{
    static const QImage image = loadButtonImage(":/buttons/light.bmp");
    return image;
}

const QImage &darkButtonImage()
{
    static const QImage image = loadButtonImage(":/buttons/dark.bmp");
    return image;
}
