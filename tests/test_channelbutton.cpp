// A channel button paints the image it shows, scaled smoothly into the space above its caption,
// in every state and at any size and pixel ratio, however many buttons share the scaled images.
#include "assets/buttonimages.h"
#include "panel/channelbutton.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace {

// The places below are for a caption line 18 px high: Lato Black at 13.5 pt, the font that the
// project installs where Arial Black is missing.
constexpr int CaptionHeight = 18;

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
    // Where the 142 x 98 image goes: inside a frame of 3 px left and right and 2 px top and
    // bottom, above the caption, as large as fits with its proportions kept, centred across.
    // On the window's 105 x 65 buttons: 99 x 43 px are free, and 43 px high the image is 62 wide.
    void paintsTheImageItShows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRect>("face");
        const struct { QSize size; QRect face; } places[] = {
            {QSize(105, 65), QRect(22, 2, 62, 43)},
            {QSize(98, 61), QRect(21, 2, 56, 39)},
            {QSize(140, 90), QRect(21, 2, 98, 68)},
        };
        for (const auto &place : places)
            for (const char *state : {"light face", "dark face", "held down", "disabled"})
                QTest::addRow("%dx%d, %s", place.size.width(), place.size.height(), state)
                    << place.size << QString::fromLatin1(state) << place.face;
    }

    void paintsTheImageItShows()
    {
        QFETCH(QSize, size);
        QFETCH(QString, state);
        QFETCH(QRect, face);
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

        QVERIFY2(button.fontMetrics().height() == CaptionHeight,
                 qPrintable(QStringLiteral("the caption's font %1 is %2 px high; the places are for %3 px")
                                .arg(button.font().family()).arg(button.fontMetrics().height()).arg(CaptionHeight)));
        const QImage painted = paintedFace(button, face);
        QCOMPARE(painted, expectedFace(button, shown, face, painted.devicePixelRatio()));
        const QPixmap &other = &shown == &light ? dark : light;
        QVERIFY(painted != expectedFace(button, other, face, painted.devicePixelRatio()));
    }
};

QTEST_MAIN(ChannelButtonTest)
#include "test_channelbutton.moc"
