// Ports given in ways that once misled the panel, through the real window on a real
// pseudo-terminal: a device named without a folder (opened under /dev, and judged there too),
// whatever the current folder holds.
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

#include <QDir>
#include <QFile>

class PortFaultTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;
    QString startFolder;

private slots:
    void init()
    {
        panel = std::make_unique<PanelFixture>();
        startFolder = QDir::currentPath();
    }
    void cleanup()
    {
        QDir::setCurrent(startFolder);
        panel.reset();
    }

    // The current folder holds a link named ttyPIO to the board: a name without a folder still
    // means the device of that name under /dev, for the open, the cause and the status area.
    void nameWithoutFolderMeansDev_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");   // "%FOLDER%": the current folder; "" where it opens
        QTest::addColumn<QString>("cause");
        QTest::newRow("a name the current folder has") << "ttyPIO" << "/dev/ttyPIO"
                                                       << Expected::deviceNotFound(QStringLiteral("/dev/ttyPIO"));
        QTest::newRow("a name /dev has") << "null" << "/dev/null"
                                         << Expected::deviceNotSerial(QStringLiteral("/dev/null"));
        QTest::newRow("a path from the current folder") << "./ttyPIO" << "%FOLDER%/ttyPIO" << "";
    }
    void nameWithoutFolderMeansDev()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(QString, cause);
        QVERIFY(QDir::setCurrent(panel->board.folder.path()));
        QVERIFY(QFileInfo::exists(QStringLiteral("ttyPIO")));
        device.replace(QStringLiteral("%FOLDER%"), QDir::currentPath());

        BoxAnswerer answerer;
        Form1 &form = panel->make();
        form.setCommandLinePort(parsePortChoice(port));
        form.start();
        QCOMPARE(form.link().deviceName(), device);
        const QString firstLine = form.statusArea()->statusText().section(u'\n', 0, 0);
        if (cause.isEmpty()) {
            QCOMPARE(firstLine, Expected::statusPortThroughLink(port, device, panel->board.board->devicePath()));
            QCOMPARE(statusLine(form, "Zustand"), Expected::StatusOpen);
            QVERIFY(answerer.boxes.isEmpty());
            QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
            QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
            QCOMPARE(panel->board.board->requestCount(), 1);
        } else {
            QCOMPARE(firstLine, Expected::statusPort(port, device));
            QCOMPARE(statusLine(form, "Zustand"), Expected::statusNotOpened(cause));
            QCOMPARE(answerer.texts(), QStringList{Expected::OfflineText});
            QCOMPARE(panel->board.board->requestCount(), 0);
        }
    }
};

QTEST_MAIN(PortFaultTest)
#include "test_portfaults.moc"
