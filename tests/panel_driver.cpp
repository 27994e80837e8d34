// panel-driver DEVICE [CHANNEL]: the panel as velunka runs it, with its port on DEVICE, for tests
// that end it from outside. With a channel it presses that channel's button once started and
// leaves the boxes that follow open. Prints "started" once the window is up.
#include "channels.h"
#include "channelbutton.h"
#include "form1.h"
#include "panelshutdown.h"
#include "seriallink.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
            if (auto *button = form.findChild<ChannelButton *>(channel))
                button->click();
        });
    }
    return app.exec();
}
