/*
 * Checks the two embedded button images returned by lightButtonImage and darkButtonImage. Each
 * must be a 142 x 98, 8-bit paletted image whose top row is white and whose other white pixels lie
 * only in boxes around the letters of the word, with every remaining pixel in one flat grey per
 * image. The data-driven slots run once for "light" and once for "dark", and imageNamed and
 * backgroundOf map the row's name to its image and expected grey. Pixels are compared by colour
 * alone, with alpha dropped by rgbAt. A last pair of checks compares the two images pixel by pixel
 * and confirms that repeated calls hand back the same two decoded images.
 */
#include "assets/buttonimages.h"

#include <QRect>
#include <QSet>
#include <QTest>

namespace {

// White is used for the top edge and the letters; every other pixel must be exactly one of the two
// greys, light in the "light" image and dark in the "dark" one.
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb LightGrey = qRgb(192, 192, 192);
constexpr QRgb DarkGrey = qRgb(128, 128, 128);

// Where the letters of "Ein" may put white pixels (inclusive corners).
const QRect LetterBoxes[] = {
    QRect(QPoint(15, 25), QPoint(41, 75)), // E
    QRect(QPoint(52, 24), QPoint(58, 31)), // dot of the i
    QRect(QPoint(53, 39), QPoint(58, 75)), // stem of the i
    QRect(QPoint(71, 38), QPoint(99, 75)), // n
};

// True when the point lies in at least one letter box; QRect::contains counts the edge rows and
// columns, so corners are inside. E.g. (41, 75), the E box's bottom-right corner, counts, while
// (42, 75) lies in no box.
bool insideLetters(int x, int y)
{
    for (const QRect &box : LetterBoxes)
        if (box.contains(x, y))
            return true;
    return false;
}

// Any name other than "dark" yields the light image, so a misspelt row name silently tests the
// light one.
const QImage &imageNamed(const QString &name)
{
    return name == QLatin1String("dark") ? darkButtonImage() : lightButtonImage();
}

// Follows the same name rule as imageNamed, so the expected grey always belongs to the image under
// test.
QRgb backgroundOf(const QString &name)
{
    return name == QLatin1String("dark") ? DarkGrey : LightGrey;
}

// Only the colour counts, whatever alpha the BMP reader puts in the palette.
QRgb rgbAt(const QImage &image, int x, int y)
{
    // For an indexed image QImage::pixel looks the index up in the colour table and returns that
    // entry's ARGB value; only its red, green and blue are kept.
    const QRgb pixel = image.pixel(x, y);
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QString describe(QRgb rgb)
{
    // Formats as "r,g,b", e.g. "192,192,192", so a failing QCOMPARE prints readable channels
    // instead of one packed integer.
    return QStringLiteral("%1,%2,%3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

// One "image" column with the rows "light" and "dark"; every _data slot calling this makes its
// test run once per image.
void addBothImages()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

} // namespace

class ButtonImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void isAnEightBitPalettedImageOfButtonSize_data() { addBothImages(); }
    void isAnEightBitPalettedImageOfButtonSize()
    {
        QFETCH(QString, image);
        const QImage &picture = imageNamed(image);
        // Checked first, since a null image would make the size and format comparisons fail with
        // less telling messages.
        QVERIFY2(!picture.isNull(), "the embedded image did not load");
        QCOMPARE(picture.size(), QSize(142, 98));
        QCOMPARE(picture.format(), QImage::Format_Indexed8);
        QCOMPARE(picture.depth(), 8);
        // The colour table is full-sized at 256 entries, not only as long as the colours in use.
        QCOMPARE(picture.colorCount(), 256);
    }

    void topRowIsWhite_data() { addBothImages(); }
    void topRowIsWhite()
    {
        QFETCH(QString, image);
        const QImage &picture = imageNamed(image);
        // Pins the width so the loop below covers exactly the 142 columns the images must have.
        QCOMPARE(picture.width(), 142);
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY2(rgbAt(picture, x, 0) == White, qPrintable(QStringLiteral("column %1").arg(x)));
    }

    // Edge samples come in pairs, one on a letter's edge and one just past it, so a letter moved
    // by a single pixel fails at least one row.
    void pixelSamples_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("white");

        const struct {
            const char *what;
            int x;
            int y;
            bool white;
        } samples[] = {
            // plain background around the word
            {"top-left below the edge", 0, 1, false},
            {"bottom-left corner", 0, 97, false},
            {"bottom-right corner", 141, 97, false},
            {"right end of row 1", 141, 1, false},
            {"left of the word", 7, 50, false},
            {"right of the word", 120, 50, false},
            {"above the word", 40, 15, false},
            {"below the word", 60, 85, false},
            {"row under the letters", 17, 76, false},
            // the E
            {"E stem, left edge", 15, 50, true},
            {"E stem, right edge", 20, 50, true},
            {"left of the E stem", 14, 50, false},
            {"right of the E stem", 21, 40, false},
            {"E top bar, end", 41, 25, true},
            {"E top bar, lower edge", 30, 30, true},
            {"past the E top bar", 42, 27, false},
            {"above the E top bar", 30, 24, false},
            {"E middle bar", 30, 48, true},
            {"E middle bar, end", 38, 51, true},
            {"past the E middle bar", 39, 48, false},
            {"E bottom bar, end", 41, 75, true},
            {"E bottom bar, upper edge", 30, 70, true},
            {"gap between upper E bars", 30, 38, false},
            {"gap between lower E bars", 30, 60, false},
            // the i
            {"i dot", 55, 27, true},
            {"i dot, left edge", 52, 28, true},
            {"i dot, right edge", 58, 28, true},
            {"gap between i dot and stem", 55, 35, false},
            {"i stem, top", 55, 39, true},
            {"i stem, bottom left", 53, 75, true},
            {"i stem, bottom right", 58, 75, true},
            {"left of the i stem", 52, 60, false},
            {"right of the i stem", 59, 60, false},
            // the n
            {"n left stem, top", 73, 38, true},
            {"n left stem, foot", 71, 75, true},
            {"n left stem, inner edge", 76, 60, true},
            {"n arch", 82, 40, true},
            {"n arch, top edge", 85, 38, true},
            {"n arch, towards the right stem", 93, 44, true},
            {"n right stem, left edge", 95, 60, true},
            {"n right stem, foot", 99, 75, true},
            {"n counter", 85, 60, false},
            {"n counter, below the arch", 80, 46, false},
            {"n counter, next to the right stem", 94, 70, false},
            {"right of the n", 100, 60, false},
            {"rounded off above the right stem", 99, 38, false},
        };
        // The outer loop runs over the images, so all light rows come before all dark rows; the 46
        // samples give 92 rows, named e.g. "dark: E middle bar".
        for (const char *image : {"light", "dark"})
            for (const auto &s : samples)
                QTest::addRow("%s: %s", image, s.what)
                    << QString::fromLatin1(image) << s.x << s.y << s.white;
    }
    void pixelSamples()
    {
        QFETCH(QString, image);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, white);
        const QImage &picture = imageNamed(image);
        // A sample outside the image fails here instead of reading a pixel that does not exist.
        QVERIFY(picture.valid(x, y));
        // E.g. a non-white sample on the dark image expects 128,128,128.
        const QRgb expected = white ? White : backgroundOf(image);
        // Compared as "r,g,b" strings so a failure prints both colours readably.
        QCOMPARE(describe(rgbAt(picture, x, y)), describe(expected));
    }

    void whiteStaysInsideTheLetters_data() { addBothImages(); }
    void whiteStaysInsideTheLetters()
    {
        QFETCH(QString, image);
        const QImage &picture = imageNamed(image);
        // Pins the size so the loops below scan the whole expected face.
        QCOMPARE(picture.size(), QSize(142, 98));
        int whiteBelowTheEdge = 0;
        // Starts at row 1: row 0 is all white and lies outside every letter box.
        for (int y = 1; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (rgbAt(picture, x, y) != White)
                    continue;
                ++whiteBelowTheEdge;
                QVERIFY2(insideLetters(x, y),
                         qPrintable(QStringLiteral("stray white pixel at %1,%2").arg(x).arg(y)));
            }
        }
        // Strokes 6 px wide: the E alone has well over 600 white pixels.
        QVERIFY2(whiteBelowTheEdge > 1000, qPrintable(QString::number(whiteBelowTheEdge)));
    }

    void imagesDifferOnlyInTheirBackground()
    {
        const QImage &light = lightButtonImage();
        const QImage &dark = darkButtonImage();
        QCOMPARE(light.size(), QSize(142, 98));
        QCOMPARE(dark.size(), light.size());
        int lightBackground = 0;
        int darkBackground = 0;
        for (int y = 0; y < light.height(); ++y) {
            for (int x = 0; x < light.width(); ++x) {
                const QRgb l = rgbAt(light, x, y);
                const QRgb d = rgbAt(dark, x, y);
                const QString where = QStringLiteral(" at %1,%2").arg(x).arg(y);
                // White must match exactly in both images; only then is each non-white pixel
                // required to be its own image's grey, light in one and dark in the other at the
                // same place.
                QVERIFY2((l == White) == (d == White), qPrintable(QStringLiteral("white in one image only") + where));
                if (l != White) {
                    QVERIFY2(l == LightGrey, qPrintable(describe(l) + QStringLiteral(" in the light image") + where));
                    QVERIFY2(d == DarkGrey, qPrintable(describe(d) + QStringLiteral(" in the dark image") + where));
                    ++lightBackground;
                }
                if (d != White)
                    ++darkBackground;
            }
        }
        // The limit below is integer arithmetic: 142 * 98 * 3 / 4 is 10437 of the 13916 pixels.
        QCOMPARE(darkBackground, lightBackground);
        // Most of the button face is background; the word and the edge are a small part.
        QVERIFY2(lightBackground > 142 * 98 * 3 / 4, qPrintable(QString::number(lightBackground)));
    }

    // The panel shares one decoded copy of each image among all its buttons: asked for them
    // again and again, the program hands out two sets of pixels, never a new decoding.
    void eachImageIsDecodedOnce()
    {
        QSet<const uchar *> pixels;
        QSet<qint64> images;
        // 17 rounds of asking for both images; any fresh decoding would bring a new buffer and
        // cache key and grow a set past 2.
        for (int k = 0; k < 17; ++k) {
            for (const QImage *image : {&lightButtonImage(), &darkButtonImage()}) {
                pixels.insert(image->constBits());
                images.insert(image->cacheKey());
            }
        }
        // Two entries, not one, also shows the light and dark images are separate buffers.
        QCOMPARE(pixels.size(), 2);
        QCOMPARE(images.size(), 2);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is enough for QImage, so no display is
// needed.
QTEST_GUILESS_MAIN(ButtonImagesTest)
#include "test_buttonimages.moc"
