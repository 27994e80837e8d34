// Answers message boxes the way an operator would: notes each box's title, text and icon as it
// comes up, lets the caller look around while it is open, then presses its OK button. Used by the
// tests, the soak run and the refresh benchmark.
#pragma once

#include "tests/support/monotonicclock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool onlyOk;
    // On the monotonic clock: when the box was shown, and when its window was first exposed
    // (0 if that had not happened by the time the box was answered).
    long long shownNs = 0;
    long long exposedNs = 0;
};

// An application-wide event filter: a box is noted at its Show event, and answered from a queued
// call, so that the box's own exec() loop is running when the click comes and the code that
// called exec() carries on after it. Only the topmost box is answered: one that comes up over
// another (a data-loss box over a reply box, or a box that comes up while onBox runs) is answered
// first, and listed first, as the operator meets them. Each showing of a box is answered once.
class BoxAnswerer : public QObject
{
public:
    // How long a box that waits for its window to be exposed waits at most.
    static constexpr int ExposeFallbackMs = 500;

    // onBox runs while the box is still open, before its OK button is pressed.
    explicit BoxAnswerer(std::function<void(const SeenBox &, int number)> onBox = {})
        : m_onBox(std::move(onBox))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~BoxAnswerer() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Answer each box only once its window has been exposed, as an operator who must see it
    // first, or after ExposeFallbackMs should that never happen.
    void answerOnlyOnceExposed(bool wait = true) { m_waitForExpose = wait; }

    // The boxes answered (or closed by the program before they could be), in that order.
    QList<SeenBox> boxes;

    QStringList texts() const
    {
        QStringList all;
        for (const SeenBox &box : boxes)
            all << box.text;
        return all;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous Show and Hide come with minimising and restoring a window that stays open.
        switch (event->type()) {
        case QEvent::Show:
            if (auto *box = qobject_cast<QMessageBox *>(watched); box && !event->spontaneous())
                noteShown(box);
            break;
        case QEvent::Expose:
            if (!m_open.isEmpty())
                noteExposed(watched);
            break;
        case QEvent::Hide:
            if (!m_open.isEmpty() && !event->spontaneous())
                noteHidden(watched);
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct OpenBox
    {
        quint64 showing; // counts the showings, as one box object may be shown again
        QPointer<QMessageBox> box;
        SeenBox seen;
        bool ready = false;  // may be answered: shown, and exposed if the answer waits for that
        bool listed = false; // in boxes, and onBox has been run for it
        bool inHand = false; // onBox runs, or OK is being pressed
    };

    void noteShown(QMessageBox *box)
    {
        SeenBox seen{box->windowTitle(), box->text(), box->icon(),
                     box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr};
        seen.shownNs = monotonicNs();
        OpenBox open{++m_showings, box, seen};
        open.ready = !m_waitForExpose;
        m_open.append(open);
        voidEarlierRequests();
        if (m_waitForExpose)
            QTimer::singleShot(ExposeFallbackMs, this, [this, showing = open.showing] { makeReady(showing); });
        else
            answerLater();
    }

    void noteExposed(QObject *watched)
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed())
            return;
        for (OpenBox &open : m_open) {
            if (open.box && open.box->windowHandle() == window && open.seen.exposedNs == 0) {
                open.seen.exposedNs = monotonicNs();
                makeReady(open.showing);
                return;
            }
        }
    }

    // A box that the program closes itself is listed all the same, but not answered.
    void noteHidden(QObject *watched)
    {
        for (qsizetype i = 0; i < m_open.size(); ++i) {
            if (m_open[i].box == watched && !m_open[i].inHand) {
                const OpenBox gone = m_open.takeAt(i);
                if (!gone.listed)
                    boxes << gone.seen;
                if (!m_open.isEmpty())
                    answerLater(); // the box below, if it is ready
                return;
            }
        }
    }

    void makeReady(quint64 showing)
    {
        if (OpenBox *open = find(showing); open && !open->ready) {
            open->ready = true;
            answerLater();
        }
    }

    OpenBox *find(quint64 showing)
    {
        for (OpenBox &open : m_open)
            if (open.showing == showing)
                return &open;
        return nullptr;
    }

    // Only the latest requests count: one made before the topmost box changed (one came up, or
    // one was pressed) may still be queued when a box comes up after events that the program
    // queued before it, such as a data-loss warning that must come up over it; or it may run in a
    // pressed box's event loop before that box's exec() has returned. Either way it would answer a
    // box too early. Every change at the top brings its own request.
    void answerLater()
    {
        QMetaObject::invokeMethod(
            this, [this, request = m_requests++] {
                if (request >= m_firstValidRequest)
                    answerTopmost();
            },
            Qt::QueuedConnection);
    }

    void voidEarlierRequests() { m_firstValidRequest = m_requests; }

    // Runs from the event loop, never from the Show event itself: by then the box's exec() loop is
    // running, and pressing OK ends it.
    void answerTopmost()
    {
        // A box destroyed without being hidden counts as closed by the program.
        while (!m_open.isEmpty() && !m_open.last().box && !m_open.last().inHand) {
            const OpenBox gone = m_open.takeLast();
            if (!gone.listed)
                boxes << gone.seen;
        }
        if (m_open.isEmpty() || m_open.last().inHand || !m_open.last().ready)
            return; // nothing open, the topmost box is in hand already, or not yet on screen

        OpenBox &top = m_open.last();
        top.inHand = true;
        const quint64 showing = top.showing;
        const QPointer<QMessageBox> box = top.box;
        if (!top.listed) {
            top.listed = true;
            const SeenBox seen = top.seen;
            boxes << seen;
            // onBox may run an event loop, in which other boxes come up over this one and are answered.
            if (m_onBox)
                m_onBox(seen, int(boxes.size()));
        }
        const OpenBox *open = find(showing);
        if (open && box && box->isVisible() && open != &m_open.last()) {
            find(showing)->inHand = false; // a box opened over it during onBox and is open still: that one first
        } else if (open) {
            if (box && box->isVisible())
                press(box);
            if ((open = find(showing)))
                m_open.removeAt(open - m_open.constData());
        }
        if (!m_open.isEmpty())
            answerLater(); // the box below, if it is ready
    }

    void press(QMessageBox *box)
    {
        voidEarlierRequests();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        if (ok && ok->isEnabled())
            QTest::mouseClick(ok, Qt::LeftButton);
        if (box->isVisible()) {
            if (ok)
                qWarning("BoxAnswerer: pressing OK did not close the box \"%s\"; rejecting it",
                         qPrintable(box->text()));
            box->reject();
        }
    }

    std::function<void(const SeenBox &, int)> m_onBox;
    bool m_waitForExpose = false;
    quint64 m_showings = 0;
    quint64 m_requests = 0;          // answer requests posted
    quint64 m_firstValidRequest = 0; // the first one made since the topmost box last changed
    QList<OpenBox> m_open; // shown and not yet closed, in the order they came up: the last is on top
};
