// The panel's icon: that it looks like a channel button (the buttons' greys, white "Ein" in the
// button images' letter shapes), that the SVG is the same drawing as the PNGs, and that the files
// drawn at build time and the window's icon are what the drawing gives.
#include "assets/buttonimages.h"
#include "assets/panelicon.h"
#include "assets/paneliconart.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

using PanelIconArt::Canvas;

QList<int> sizesFrom(const char *list)
{
    QList<int> sizes;
    for (const QString &size : QString::fromLatin1(list).split(QLatin1Char(',')))
        sizes << size.toInt();
    return sizes;
}

QRgb opaque(QRgb pixel)
{
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QString describe(QRgb pixel)
{
    return QStringLiteral("%1,%2,%3 alpha %4").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel)).arg(qAlpha(pixel));
}

// The greys of the channel buttons, read from the button images themselves.
QRgb lightGrey() { return opaque(lightButtonImage().pixel(5, 50)); }
QRgb darkGrey() { return opaque(darkButtonImage().pixel(5, 50)); }

// SVG path data as written by the icon: M, L, C and Z with absolute coordinates.
QPainterPath parsePathData(const QString &data, bool *ok)
{
    static const QRegularExpression token(QStringLiteral("[MLCZ]|-?[0-9]+(\\.[0-9]+)?"));
    QStringList tokens;
    for (auto it = token.globalMatch(data); it.hasNext();)
        tokens << it.next().captured(0);
    QPainterPath path;
    *ok = true;
    qsizetype i = 0;
    auto numbers = [&](int count) {
        QList<qreal> values;
        for (int n = 0; n < count; ++n) {
            if (i >= tokens.size() || tokens.at(i).front().isLetter()) {
                *ok = false;
                return QList<qreal>(count, 0.0);
            }
            values << tokens.at(i++).toDouble();
        }
        return values;
    };
    while (i < tokens.size() && *ok) {
        const QString command = tokens.at(i++);
        if (command == QLatin1String("M")) {
            const auto v = numbers(2);
            path.moveTo(v[0], v[1]);
        } else if (command == QLatin1String("L")) {
            const auto v = numbers(2);
            path.lineTo(v[0], v[1]);
        } else if (command == QLatin1String("C")) {
            const auto v = numbers(6);
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (command == QLatin1String("Z")) {
            path.closeSubpath();
        } else {
            *ok = false;
        }
    }
    return path;
}

QColor colourAt(const QList<PanelIconArt::Shape> &shapes, const QPointF &point)
{
    QColor colour = Qt::transparent;
    for (const auto &shape : shapes)
        if (shape.path.contains(point))
            colour = shape.colour;
    return colour;
}

} // namespace

class PanelIconTest : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeAChannelButton_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QPointF>("point"); // in canvas units
        QTest::addColumn<QString>("what");
        // Each place is checked from the size on at which one whole pixel lies inside it.
        const struct {
            const char *name;
            QPointF point;
            const char *what;
            int fromSize;
        } places[] = {
            {"corner", {2, 2}, "clear", 16},
            {"above the face", {128, 14}, "clear", 16},
            {"below the face", {128, 244}, "clear", 16},
            {"face under the letters", {128, 205}, "face", 16},
            {"rim, left", {11.5, 128}, "rim", 64},
            {"rim, bottom", {128, 224.5}, "rim", 64},
            {"top edge", {128, 38.5}, "white", 64},
            {"face between E and i", {104, 150}, "face", 48},
            {"E, stem", {39, 128}, "white", 48},
            {"E, between the bars", {70, 100}, "face", 48},
            {"i, dot", {124, 77}, "white", 48},
            {"i, stem", {126, 150}, "white", 48},
            {"n, left stem", {164, 170}, "white", 48},
            {"n, counter", {192, 160}, "face", 48},
            {"n, arch", {180, 107}, "white", 48},
            {"n, right stem", {218, 170}, "white", 48},
        };
        for (int size : {16, 32, 48, 64, 128, 256})
            for (const auto &place : places)
                if (size >= place.fromSize)
                    QTest::addRow("%d px, %s", size, place.name)
                        << size << place.point << QString::fromLatin1(place.what);
    }

    void looksLikeAChannelButton()
    {
        QFETCH(int, size);
        QFETCH(QPointF, point);
        QFETCH(QString, what);
        const QImage image = PanelIconArt::render(size);
        QCOMPARE(image.size(), QSize(size, size));
        // The pixel that covers the point.
        const QRgb found = image.pixel(int(point.x() * size / Canvas), int(point.y() * size / Canvas));
        if (what == QLatin1String("clear")) {
            QVERIFY2(qAlpha(found) == 0, qPrintable(describe(found)));
            return;
        }
        const QRgb expected = what == QLatin1String("white") ? qRgb(255, 255, 255)
                              : what == QLatin1String("face") ? lightGrey()
                                                              : darkGrey();
        QVERIFY2(qAlpha(found) == 255, qPrintable(describe(found)));
        const int tolerance = 20; // antialiasing near an edge
        QVERIFY2(qAbs(qRed(found) - qRed(expected)) <= tolerance && qAbs(qGreen(found) - qGreen(expected)) <= tolerance
                     && qAbs(qBlue(found) - qBlue(expected)) <= tolerance,
                 qPrintable(QStringLiteral("found %1, want %2 (%3)").arg(describe(found), describe(expected), what)));
    }

    // The letters are the button images' "Ein": mapped back onto the 142 x 98 grid of the light
    // button image, they cover exactly its white letter pixels, except for a few on the n's
    // rounded corner, where the drawing has a true quarter circle and the image a stepped one.
    void lettersAreTheButtonImagesLetters()
    {
        const QImage &button = lightButtonImage();
        QVERIFY(!button.isNull());
        const QPainterPath letters = PanelIconArt::letters();
        const QRectF box = letters.boundingRect();
        // The letter pixels of the image lie between x 15..99 and y 24..75 (see make_button_images).
        const qreal scale = box.width() / 85.0;
        QVERIFY2(qAbs(box.height() / 52.0 - scale) < 0.01, "letters are stretched");
        const QRect roundedCorner(QPoint(88, 38), QPoint(99, 50));
        int whitePixels = 0;
        QStringList wrong;
        QStringList wrongInCorner;
        for (int y = 1; y < button.height(); ++y) { // row 0 is the button's light top edge
            for (int x = 0; x < button.width(); ++x) {
                const bool white = opaque(button.pixel(x, y)) == qRgb(255, 255, 255);
                const QPointF centre(box.left() + (x + 0.5 - 15) * scale, box.top() + (y + 0.5 - 24) * scale);
                whitePixels += white;
                if (white != letters.contains(centre))
                    (roundedCorner.contains(x, y) ? wrongInCorner : wrong) << QStringLiteral("%1,%2").arg(x).arg(y);
            }
        }
        QVERIFY(whitePixels > 800);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("pixels differ: ") + wrong.join(QLatin1Char(' '))));
        QVERIFY2(wrongInCorner.size() <= 12,
                 qPrintable(QStringLiteral("pixels differ in the n's corner: ") + wrongInCorner.join(QLatin1Char(' '))));
    }

    // The SVG holds the same shapes in the same colours, back to front.
    void svgIsTheSameDrawing()
    {
        const QList<PanelIconArt::Shape> shapes = PanelIconArt::shapes();
        QXmlStreamReader xml(PanelIconArt::svg());
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QLatin1String("svg"));
        QCOMPARE(xml.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
        QCOMPARE(xml.attributes().value(QLatin1String("viewBox")), QLatin1String("0 0 256 256"));
        QList<PanelIconArt::Shape> parsed;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("path")) {
                bool ok = false;
                PanelIconArt::Shape shape;
                shape.path = parsePathData(xml.attributes().value(QLatin1String("d")).toString(), &ok);
                QVERIFY2(ok, "path data the icon does not write");
                shape.path.setFillRule(xml.attributes().value(QLatin1String("fill-rule")) == QLatin1String("evenodd")
                                           ? Qt::OddEvenFill
                                           : Qt::WindingFill);
                shape.colour = QColor(xml.attributes().value(QLatin1String("fill")).toString());
                parsed << shape;
            }
            xml.skipCurrentElement();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(parsed.size(), shapes.size());
        for (qsizetype i = 0; i < shapes.size(); ++i)
            QCOMPARE(parsed.at(i).colour, shapes.at(i).colour);
        // Every point of a fine grid gets the same colour from both.
        int differ = 0;
        for (qreal y = 0.3; y < Canvas; y += 1.7)
            for (qreal x = 0.3; x < Canvas; x += 1.7)
                differ += colourAt(parsed, {x, y}) != colourAt(shapes, {x, y});
        QCOMPARE(differ, 0);
    }

    // What the build drew for installing is the drawing, at every size.
    void drawnFilesAreTheDrawing_data()
    {
        QTest::addColumn<int>("size");
        for (int size : sizesFrom(VELUNKA_ICON_SIZES))
            QTest::addRow("%d px", size) << size;
    }

    void drawnFilesAreTheDrawing()
    {
        QFETCH(int, size);
        const QString path = QStringLiteral(VELUNKA_ICON_DIR "/%1.png").arg(size);
        const QImage file(path);
        QVERIFY2(!file.isNull(), qPrintable(path));
        QCOMPARE(file.convertToFormat(QImage::Format_ARGB32), PanelIconArt::render(size));
    }

    void drawnSvgIsTheDrawing()
    {
        QFile file(QStringLiteral(VELUNKA_ICON_DIR "/scalable.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), PanelIconArt::svg());
    }

    // The window's icon offers the sizes the program carries, each the drawing at that size.
    void windowIconIsTheDrawing()
    {
        const QIcon icon = panelIcon();
        QVERIFY(!icon.isNull());
        QList<QSize> expected;
        for (int size : sizesFrom(VELUNKA_WINDOW_ICON_SIZES))
            expected << QSize(size, size);
        QList<QSize> offered = icon.availableSizes();
        std::sort(offered.begin(), offered.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(offered, expected);
        for (const QSize &size : expected) {
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image, PanelIconArt::render(size.width()));
        }
    }
};

QTEST_MAIN(PanelIconTest)
#include "test_panelicon.moc"
