// For the start-up benches: once the first window has been exposed and has painted its first
// frame, prints one line for the driver, all times on the system-wide monotonic clock so that
// the driver can count from just before it started the process, without the pipe's delay:
//   shown <at ns> <peak resident KiB> <main entered ns> <QApplication made ns> <font database filled ns>
//         <window built ns> <window started ns>
#pragma once

#include "tests/support/monotonicclock.h"
#include "tests/support/processmemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWindow>

#include <cstdio>
#include <cstring>

// Taken while the program's statics are set up: after exec and dynamic loading, before main.
inline const long long mainEnteredNs = monotonicNs();

class ShownReport : public QObject
{
public:
    // Made right after QApplication, before any window exists, so that no expose slips past.
    explicit ShownReport(bool stay) : m_stay(stay), m_applicationNs(monotonicNs())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // A program that fills Qt's font database before building its window says so, so that the
    // database's share of building the window is seen apart; one that doesn't shows 0 ms for it.
    void fontsLoaded() { m_fontsNs = monotonicNs(); }
    void windowBuilt() { m_builtNs = monotonicNs(); }
    void windowStarted() { m_startedNs = monotonicNs(); }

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
        const long long shownNs = monotonicNs();
        std::printf("shown %lld %ld %lld %lld %lld %lld %lld\n", shownNs, residentMemory().peakKiB, mainEnteredNs,
                    m_applicationNs, m_fontsNs ? m_fontsNs : m_applicationNs, m_builtNs, m_startedNs);
        std::fflush(stdout);
        QCoreApplication::instance()->removeEventFilter(this);
        if (!m_stay)
            QCoreApplication::quit();
    }

    bool m_stay;
    bool m_seen = false;
    long long m_applicationNs;
    long long m_fontsNs = 0;
    long long m_builtNs = 0;
    long long m_startedNs = 0;
};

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
