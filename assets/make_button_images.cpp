// Draws the light and the dark channel-button image pixel by pixel, so that the
// committed BMPs can be made again byte for byte:  make-button-images <folder>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTextStream>

#include <cstring>

namespace {

constexpr int Width = 142;
constexpr int Height = 98;

// Both images share the palette layout; only entry 0 differs between them.
constexpr uchar Background = 0;
constexpr uchar White = 1;

void fill(QImage &image, int left, int top, int right, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            image.setPixel(x, y, White);
}

bool insideCircle(int x, int y, int cx, int cy, int radius)
{
    const int dx = x - cx;
    const int dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

void drawE(QImage &image)
{
    fill(image, 15, 25, 20, 75); // stem
    fill(image, 15, 25, 41, 30); // top bar
    fill(image, 15, 46, 38, 51); // middle bar, a little shorter as in the usual sans faces
    fill(image, 15, 70, 41, 75); // bottom bar
}

void drawI(QImage &image)
{
    // The dot loses its four corner pixels so that it reads as a dot, not a block.
    for (int y = 24; y <= 31; ++y)
        for (int x = 52; x <= 58; ++x)
            if (!((x == 52 || x == 58) && (y == 24 || y == 31)))
                image.setPixel(x, y, White);
    fill(image, 53, 39, 58, 75); // stem
}

void drawN(QImage &image)
{
    // An outline with a rounded top-right corner, minus a counter rounded the same
    // way; what is left is the left stem, the arch and the right stem.
    constexpr int cornerX = 88;
    constexpr int cornerY = 50;
    for (int y = 38; y <= 75; ++y) {
        for (int x = 71; x <= 99; ++x) {
            const bool inCorner = x >= cornerX && y <= cornerY;
            const bool outline = !inCorner || insideCircle(x, y, cornerX, cornerY, 12);
            const bool counter = x >= 77 && x <= 94 && y >= 44
                                 && (!inCorner || insideCircle(x, y, cornerX, cornerY, 6));
            if (outline && !counter)
                image.setPixel(x, y, White);
        }
    }
}

QImage buttonImage(QRgb background)
{
    QImage image(Width, Height, QImage::Format_Indexed8);
    // All 256 entries are written so that the file keeps a full 8-bit palette;
    // the ones the drawing does not use stay black.
    QList<QRgb> palette(256, qRgb(0, 0, 0));
    palette[Background] = background;
    palette[White] = qRgb(255, 255, 255);
    image.setColorTable(palette);
    // The BMP writer copies whole scanlines, padding included, and QImage::fill()
    // leaves the padding as it was allocated; clear it all so every run gives the same bytes.
    std::memset(image.bits(), Background, size_t(image.sizeInBytes()));

    fill(image, 0, 0, Width - 1, 0); // the light edge along the top
    drawE(image);
    drawI(image);
    drawN(image);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: make-button-images <folder>\n";
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.exists()) {
        err << "no such folder: " << args.at(1) << '\n';
        return 1;
    }

    const struct {
        const char *file;
        QRgb background;
    } images[] = {
        {"light.bmp", qRgb(192, 192, 192)},
        {"dark.bmp", qRgb(128, 128, 128)},
    };
    for (const auto &entry : images) {
        const QString path = folder.filePath(QString::fromLatin1(entry.file));
        if (!buttonImage(entry.background).save(path, "BMP")) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
