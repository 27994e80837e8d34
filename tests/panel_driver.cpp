// panel-driver DEVICE [CHANNEL]: the panel as velunka runs it, with its port on DEVICE, for tests
// that end it from outside. With a channel it presses that channel's button once started and
// leaves the boxes that follow open. Prints "started" once the window is up, and
// "open <title>|<text>" as each message box comes up, so that a test knows when one is open.
//
// Lines on stdin act as the operator would:
//   ok     presses OK on the next message box (waiting for one to come up) and prints
//          "box <title>|<text>"
//   close  closes the window as the window system's close button does
//   window prints "window <id>": the window's id on the window system, for a test that asks the
//          window system itself to close it
//   press N presses the button of object name N (a channel's name, PIOAusgabeX for the refresh)
//   port P chooses the port P (a device or a URL) as the port chooser does
//   status prints the status area's text, each line as "status <line>", then "status end"
#include "protocol/channels.h"
#include "panel/channelbutton.h"
#include "panel/form1.h"
#include "panel/panelshutdown.h"
#include "link/portchoice.h"
#include "link/seriallink.h"
#include "panel/linkstatusarea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

// Presses OK on the topmost box as soon as there is one.
void answerNextBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
        QTimer::singleShot(10, qApp, answerNextBox);
        return;
    }
    std::printf("box %s|%s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
    std::fflush(stdout);
    box->button(QMessageBox::Ok)->click();
}

// Tells stdout of each message box as it is shown.
class BoxAnnouncer : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                std::printf("open %s|%s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
                std::fflush(stdout);
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BoxAnnouncer announcer;
    app.installEventFilter(&announcer);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: panel-driver DEVICE [CHANNEL]\n");
        return 2;
    }
    const QString device = QString::fromLocal8Bit(argv[1]);
    const QString channel = argc == 3 ? QString::fromLatin1(argv[2]) : QString();
    SerialLink link([device](int) { return device; });
    Form1 form(link);
    PanelShutdown shutdown(form.link());
    form.start();
    std::printf("started\n");
    std::fflush(stdout);
    if (!channel.isEmpty()) {
        QTimer::singleShot(0, &form, [&form, channel] {
            // a channel by its name, or any other button by its object name
            if (auto *button = form.findChild<QAbstractButton *>(channel))
                button->click();
        });
    }

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, &form, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false); // the test has gone; the panel stays until it is ended
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "ok")
                answerNextBox();
            else if (command == "close")
                form.windowHandle()->close();
            else if (command.startsWith("press ")) {
                const QString name = QString::fromLatin1(command.mid(6));
                QTimer::singleShot(0, &form, [&form, name] {
                    if (auto *button = form.findChild<QAbstractButton *>(name))
                        button->click();
                });
            } else if (command == "window")
                std::printf("window %llu\n", static_cast<unsigned long long>(form.winId()));
            else if (command.startsWith("port "))
                form.choosePort(parsePortChoice(QString::fromLocal8Bit(command.mid(5))));
            else if (command == "status") {
                for (const QString &line : form.statusArea()->statusText().split(QLatin1Char('\n')))
                    std::printf("status %s\n", qPrintable(line));
                std::printf("status end\n");
            }
            std::fflush(stdout);
        }
    });
    return app.exec();
}
