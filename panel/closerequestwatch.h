// Hears the window system ask for the window to close (the title bar's close button, Alt+F4, a
// window manager's "close"), also while a modal box holds the window, when the toolkit drops the
// request without a word. What to do with it is the window's decision.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QWidget;

class CloseRequestWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Watches the top-level window of `window`, which also owns the watch.
    explicit CloseRequestWatch(QWidget *window);
    ~CloseRequestWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void requested();

private:
    bool isOurWindow(std::uintptr_t nativeWindow) const;

    QWidget *m_window;
    // The X11 atoms of a window manager's close request, where the panel runs on X11.
    std::uint32_t m_protocolsAtom = 0;
    std::uint32_t m_deleteWindowAtom = 0;
};
