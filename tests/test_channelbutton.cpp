// A channel button paints the image it shows, scaled smoothly into the space above its caption,
// in every state and at any size and pixel ratio, however many buttons share the scaled images.
#include "buttonimages.h"
#include "channelbutton.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace {

// The space above the caption where the face goes, centred, keeping the image's proportions.
QRect faceRect(const ChannelButton &button, const QPixmap &image)
{
    const QRect inside = button.rect().adjusted(3, 2, -3, -2);
    const QRect imageArea(inside.left(), inside.top(), inside.width(), inside.height() - button.fontMetrics().height());
    QRect target(QPoint(0, 0), image.size().scaled(imageArea.size(), Qt::KeepAspectRatio));
    target.moveCenter(imageArea.center());
    return target;
}

QImage cropped(const QImage &whole, const QRect &target)
{
    const qreal ratio = whole.devicePixelRatio();
    QImage face = whole.copy(QRect(target.topLeft() * ratio, target.size() * ratio));
    face.setDevicePixelRatio(ratio);
    return face;
}

// What the face looks like: the image drawn smoothly into its place on a button of that size, at
// the screen's pixel ratio.
QImage expectedFace(const ChannelButton &button, const QPixmap &image, const QRect &target, qreal pixelRatio)
{
    QImage canvas(button.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(pixelRatio);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, image);
    painter.end();
    return cropped(canvas, target);
}

QImage paintedFace(ChannelButton &button, const QRect &target)
{
    return cropped(button.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), target);
}

} // namespace

class ChannelButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void paintsTheImageItShows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        for (const QSize size : {QSize(105, 65), QSize(98, 61), QSize(140, 90)})
            for (const char *state : {"light face", "dark face", "held down", "disabled"})
                QTest::addRow("%dx%d, %s", size.width(), size.height(), state) << size << QString::fromLatin1(state);
    }

    void paintsTheImageItShows()
    {
        QFETCH(QSize, size);
        QFETCH(QString, state);
        const QPixmap light = QPixmap::fromImage(lightButtonImage());
        const QPixmap dark = QPixmap::fromImage(darkButtonImage());
        // Several buttons, as on the window: the ones painted first must not decide what the
        // others show.
        ChannelButton first(QStringLiteral("B0"), light, dark);
        ChannelButton second(QStringLiteral("B1"), light, dark);
        ChannelButton button(QStringLiteral("B5"), light, dark);
        for (ChannelButton *each : {&first, &second, &button})
            each->resize(size);
        second.setFaceImage(dark);
        first.grab();
        second.grab();

        if (state == QLatin1String("dark face"))
            button.setFaceImage(dark);
        else if (state == QLatin1String("held down"))
            button.setDown(true);
        else if (state == QLatin1String("disabled")) {
            button.setFaceImage(dark);
            button.setEnabled(false);
        }
        const QPixmap &shown = state == QLatin1String("light face") || state == QLatin1String("disabled") ? light : dark;
        QCOMPARE(button.shownImage().cacheKey(), shown.cacheKey());

        const QRect target = faceRect(button, shown);
        QVERIFY(target.width() > 0 && target.height() > 0);
        const QImage face = paintedFace(button, target);
        QCOMPARE(face, expectedFace(button, shown, target, face.devicePixelRatio()));
        const QPixmap &other = &shown == &light ? dark : light;
        QVERIFY(face != expectedFace(button, other, target, face.devicePixelRatio()));
    }
};

QTEST_MAIN(ChannelButtonTest)
#include "test_channelbutton.moc"
