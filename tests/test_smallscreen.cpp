// The window on screens of several sizes: where the screen's available area is smaller than the
// window, the window fits the screen and every control can be scrolled into view; where it fits,
// the window keeps its size and shows no scroll bars. CTest runs it on a 1280 x 1024 screen, on
// 640 x 480 and 1024 x 600 ones, and on 1280 x 1024 at a scale factor of 2.
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "panel/linkstatusarea.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

class SmallScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void everyControlCanBeReached()
    {
        PanelFixture panel;
        BoxAnswerer answerer;
        Form1 &form = panel.start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize available = form.screen()->availableGeometry().size();
        const QSize client(978, 633);
        const bool fits = client.width() <= available.width() && client.height() + 40 <= available.height();
        QScrollArea *scroll = form.scrollArea();

        if (fits) {
            QCOMPARE(form.size(), client);
            QCOMPARE(form.minimumSize(), form.maximumSize());
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            return;
        }
        QVERIFY2(form.width() <= available.width() && form.height() <= available.height(),
                 qPrintable(QStringLiteral("window %1x%2 on %3x%4").arg(form.width()).arg(form.height())
                                .arg(available.width()).arg(available.height())));
        QVERIFY(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible());

        QList<QWidget *> controls{form.refreshButton(), form.statusArea()};
        for (int index = 1; index <= Expected::ChannelCount; ++index)
            controls << form.channelButton(index);
        for (QWidget *control : controls) {
            scroll->ensureWidgetVisible(control, 0, 0);
            const QRect onWindow(control->mapTo(&form, QPoint(0, 0)), control->size());
            QVERIFY2(scroll->viewport()->geometry().contains(onWindow),
                     qPrintable(control->objectName()));
        }

        // A control scrolled into view works as ever.
        scroll->ensureWidgetVisible(form.refreshButton(), 0, 0);
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
    }
};

QTEST_MAIN(SmallScreenTest)
#include "test_smallscreen.moc"
