// The refresh button's caption, laid out once and drawn from that, looks exactly as the painter's
// own wrapped, centred text would, for any size and text, after the text or the font changes, and
// while the button is held down.
#include "tests/support/expectedtexts.h"
#include "panel/wrappingbutton.h"

#include <QApplication>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTest>

namespace {

// The same face, with the caption drawn by QPainter::drawText every time.
class DrawnTextButton : public WrappingButton
{
public:
    using WrappingButton::WrappingButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setFont(captionFont());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(captionArea(), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

const QString LongText = QStringLiteral("zwei Wörter mit   Leerraum und noch einige mehr, die umbrechen");

} // namespace

class WrappingButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void captionLooksAsDrawnText_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        // 257 x 41 is the refresh button; 120 x 30 is too small even for the smallest font, so
        // the caption is cut off at the bottom.
        for (const QSize size : {QSize(257, 41), QSize(200, 41), QSize(300, 60), QSize(257, 100), QSize(120, 30)}) {
            QTest::addRow("%dx%d, the refresh caption", size.width(), size.height()) << size << Expected::RefreshCaption;
            QTest::addRow("%dx%d, one word", size.width(), size.height()) << size << QStringLiteral("kurz");
            QTest::addRow("%dx%d, long text", size.width(), size.height()) << size << LongText;
        }
    }

    void captionLooksAsDrawnText()
    {
        QFETCH(QSize, size);
        QFETCH(QString, text);
        WrappingButton button(text);
        DrawnTextButton drawn(text);
        button.resize(size);
        drawn.resize(size);
        QCOMPARE(button.grab().toImage(), drawn.grab().toImage());

        button.setDown(true);
        drawn.setDown(true);
        QCOMPARE(button.grab().toImage(), drawn.grab().toImage());
    }

    void captionFollowsItsTextSizeAndFont()
    {
        WrappingButton button(Expected::RefreshCaption);
        DrawnTextButton drawn(Expected::RefreshCaption);
        const auto both = [&](const auto &change) {
            change(button);
            change(drawn);
            return button.grab().toImage() == drawn.grab().toImage();
        };
        QVERIFY(both([](QPushButton &b) { b.resize(257, 41); }));
        QVERIFY(both([](QPushButton &b) { b.setText(LongText); }));
        // A text of the same length, in the same font.
        QVERIFY(both([](QPushButton &b) { b.setText(QString(LongText).replace(QStringLiteral("umbrechen"), QStringLiteral("umbrachen"))); }));
        QVERIFY(both([](QPushButton &b) { b.resize(300, 80); }));
        QVERIFY(both([](QPushButton &b) {
            QFont larger = b.font();
            larger.setPointSizeF(larger.pointSizeF() + 3);
            b.setFont(larger);
        }));
        QVERIFY(both([](QPushButton &b) { b.setEnabled(false); }));
    }
};

QTEST_MAIN(WrappingButtonTest)
#include "test_wrappingbutton.moc"
