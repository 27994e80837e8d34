// For the start-up benches: prints "shown <monotonic ns> <peak resident KiB>" once the first
// window has been exposed and has painted its first frame, so that the driver can count from
// just before it started the process, on the same clock, without the pipe's delay in the figure.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>

inline long peakResidentKiB()
{
    long kib = -1;
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
                break;
        std::fclose(status);
    }
    return kib;
}

class ShownReport : public QObject
{
public:
    // Installed on the application before any window exists, so that no expose can slip past.
    explicit ShownReport(bool stay) : m_stay(stay) { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose) {
            const auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed()) {
                m_seen = true;
                // The widget paints its first frame while this expose is handled; report after.
                QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void report()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
        std::printf("shown %lld %ld\n", ns, peakResidentKiB());
        std::fflush(stdout);
        QCoreApplication::instance()->removeEventFilter(this);
        if (!m_stay)
            QCoreApplication::quit();
    }

    bool m_stay;
    bool m_seen = false;
};

// "--stay" keeps the program idling after it is shown, for the idle and memory figures.
inline bool hasArgument(int argc, char *argv[], const char *wanted)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

inline const char *argumentAfter(int argc, char *argv[], const char *option)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    return nullptr;
}
