#include "assets/paneliconart.h"

#include <QPainter>
#include <QTransform>

namespace PanelIconArt {

namespace {

const QColor Rim(128, 128, 128);   // the dark button grey
const QColor Face(192, 192, 192);  // the light button grey
const QColor White(255, 255, 255);

// The face, and the rim around it, as a rounded square a little wider than tall like a button.
const QRectF RimRect(8, 28, 240, 200);
constexpr qreal RimRadius = 28;
constexpr qreal RimWidth = 7;
constexpr qreal EdgeHeight = 7;    // the white edge along the top, as the button images have it

// The letters are drawn in the button images' pixel grid (142 x 98, see make_button_images.cpp),
// every pixel a unit square, and scaled onto the canvas around the face's middle.
constexpr qreal LetterScale = 2.25;
const QPointF LettersMiddle(57.5, 50.0); // middle of the letters' box, 15..100 by 24..76

QPainterPath polygonPath(std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(corners));
    path.closeSubpath();
    return path;
}

// The n as one outline: up the left stem, over the arch, whose outer and inner top-right corners
// are quarter circles about the same middle, down the right stem and up into the counter.
QPainterPath letterN()
{
    constexpr qreal Left = 71, Top = 38, Right = 100, Bottom = 76;
    constexpr qreal LeftStem = 6, RightStem = 5, Arch = 6; // widths, as in the image
    constexpr qreal Outer = 12;     // radius of the arch's outer corner
    constexpr qreal Inner = 6.5;    // and of the counter's corner
    const QPointF middle(Right - Outer, Top + Outer);
    QPainterPath path;
    path.moveTo(Left, Bottom);
    path.lineTo(Left, Top);
    path.lineTo(middle.x(), Top);
    path.arcTo(QRectF(middle.x() - Outer, Top, 2 * Outer, 2 * Outer), 90, -90);
    path.lineTo(Right, Bottom);
    path.lineTo(Right - RightStem, Bottom);
    path.lineTo(Right - RightStem, middle.y() + 0.5);
    path.arcTo(QRectF(middle.x() + 0.5 - Inner, middle.y() + 0.5 - Inner, 2 * Inner, 2 * Inner), 0, 90);
    path.lineTo(Left + LeftStem, Top + Arch);
    path.lineTo(Left + LeftStem, Bottom);
    path.closeSubpath();
    return path;
}

QPainterPath lettersInButtonPixels()
{
    QPainterPath path;
    // E: stem and three bars as one outline, the middle bar a little shorter.
    path.addPath(polygonPath({{15, 25}, {42, 25}, {42, 31}, {21, 31}, {21, 46}, {39, 46}, {39, 52},
                              {21, 52}, {21, 70}, {42, 70}, {42, 76}, {15, 76}}));
    // i: the dot with rounded corners, and the stem.
    QPainterPath dot;
    dot.addRoundedRect(QRectF(52, 24, 7, 8), 2, 2); // leaves out the four corner pixels
    path.addPath(dot);
    path.addRect(QRectF(53, 39, 6, 37));
    path.addPath(letterN());
    return path;
}

QTransform lettersToCanvas()
{
    const QPointF middle = RimRect.center();
    return QTransform::fromTranslate(middle.x(), middle.y())
        .scale(LetterScale, LetterScale)
        .translate(-LettersMiddle.x(), -LettersMiddle.y());
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QString number(qreal value)
{
    // Two decimals are finer than any pixel of the largest PNG; no trailing zeros.
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString pathData(const QPainterPath &path)
{
    QStringList segments;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (!segments.isEmpty())
                segments << QStringLiteral("Z");
            segments << QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            segments << QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            segments << QStringLiteral("C%1 %2 %3 %4 %5 %6")
                         .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                              number(end.y));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    if (!segments.isEmpty())
        segments << QStringLiteral("Z");
    return segments.join(QLatin1Char(' '));
}

} // namespace

QPainterPath letters()
{
    return lettersToCanvas().map(lettersInButtonPixels());
}

QList<Shape> shapes()
{
    const QRectF faceRect = RimRect.adjusted(RimWidth, RimWidth, -RimWidth, -RimWidth);
    const qreal faceRadius = RimRadius - RimWidth;
    const QPainterPath face = roundedRect(faceRect, faceRadius);
    // The edge is the face's top strip, so it follows the rounded corners.
    QPainterPath strip;
    strip.addRect(QRectF(faceRect.left(), faceRect.top(), faceRect.width(), EdgeHeight));
    const QPainterPath edge = face.intersected(strip);
    return {
        {roundedRect(RimRect, RimRadius), Rim},
        {face, Face},
        {edge, White},
        {letters(), White},
    };
}

QImage render(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.scale(qreal(size) / Canvas, qreal(size) / Canvas);
    for (const Shape &shape : shapes())
        painter.fillPath(shape.path, shape.colour);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray svg()
{
    QString text = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                       "viewBox=\"0 0 %1 %1\">\n"
                       "  <title>Velunka</title>\n")
                       .arg(Canvas);
    for (const Shape &shape : shapes()) {
        const bool oddEven = shape.path.fillRule() == Qt::OddEvenFill;
        text += QStringLiteral("  <path fill=\"%1\"%2 d=\"%3\"/>\n")
                    .arg(shape.colour.name(),
                         oddEven ? QStringLiteral(" fill-rule=\"evenodd\"") : QString(),
                         pathData(shape.path));
    }
    text += QStringLiteral("</svg>\n");
    return text.toUtf8();
}

} // namespace PanelIconArt
