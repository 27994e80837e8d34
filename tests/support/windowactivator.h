// What a window manager does for the keyboard, which the offscreen platform leaves undone: a
// window that comes up (a box, a dialog) gets the keyboard, and when it goes, the window under it
// gets it back. Popup menus take the keyboard by themselves.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

class WindowActivator : public QObject
{
public:
    WindowActivator() { QCoreApplication::instance()->installEventFilter(this); }
    ~WindowActivator() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Waits until the widget's window has the keyboard.
    static bool keyboardOn(QWidget *widget, int timeoutMs = 2000)
    {
        return widget && QTest::qWaitFor([widget] { return QGuiApplication::focusWindow() == widget->window()->windowHandle(); },
                                         timeoutMs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || event->spontaneous())
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            return false;
        QTimer::singleShot(0, this, [shown = QPointer<QWidget>(event->type() == QEvent::Show ? window : nullptr)] {
            QWidget *next = shown ? shown.data() : topWindow();
            if (next && next->isVisible())
                next->activateWindow();
        });
        return false;
    }

private:
    // The modal window on top, else the last visible main window.
    static QWidget *topWindow()
    {
        if (QWidget *modal = QApplication::activeModalWidget())
            return modal;
        QWidget *top = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
                top = window;
        return top;
    }
};
