// open-probe DEVICE [--hold]: opens the device through the panel's serial link, as a separate
// process so that a test can run it from any folder and as any user, and prints what the link
// said:  open   or   failed|<number>|<cause>|<description>
// With --hold it keeps the port open until it is ended.
#include "link/seriallink.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: open-probe DEVICE [--hold]\n");
        return 2;
    }
    const QString device = QString::fromLocal8Bit(argv[1]);
    SerialLink link([device](int) { return device; });
    try {
        link.setOpen(true);
        std::printf("open\n");
        std::fflush(stdout);
        if (argc == 3)
            return app.exec();
    } catch (const VelunkaError &error) {
        std::printf("failed|%d|%d|%s\n", int(error.number()), int(link.lastOpenFailure()),
                    qPrintable(error.description()));
    }
    return 0;
}
