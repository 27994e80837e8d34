// Qt's accessibility switched on inside a test program, as a screen reader's arrival switches it
// on in a desktop session, and every event that the program then sends noted down with what the
// object's interface says at that moment. The offscreen platform has no bridge to a bus, and only
// a bridge (or this) makes Qt send events at all.
#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

struct NotedAccessibilityEvent
{
    QAccessible::Event type;
    QPointer<QObject> object;
    QString objectName;
    QString description; // the object's description when the event came
};

class AccessibilityRecorder
{
public:
    AccessibilityRecorder()
    {
        s_current = this;
        m_previous = QAccessible::installUpdateHandler(&note);
        setActive(true);
    }
    ~AccessibilityRecorder()
    {
        setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }
    AccessibilityRecorder(const AccessibilityRecorder &) = delete;
    AccessibilityRecorder &operator=(const AccessibilityRecorder &) = delete;

    QList<NotedAccessibilityEvent> events;

    // "<object name>: <its description then>" for each event of the type, in order.
    QStringList noted(QAccessible::Event type) const
    {
        QStringList lines;
        for (const NotedAccessibilityEvent &event : events)
            if (event.type == type)
                lines << event.objectName + QStringLiteral(": ") + event.description;
        return lines;
    }

    QList<NotedAccessibilityEvent> of(QAccessible::Event type, const QObject *object) const
    {
        QList<NotedAccessibilityEvent> found;
        for (const NotedAccessibilityEvent &event : events)
            if (event.type == type && event.object == object)
                found << event;
        return found;
    }

private:
    static void setActive(bool active)
    {
        if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(active);
    }

    static void note(QAccessibleEvent *event)
    {
        if (!s_current)
            return;
        QAccessibleInterface *interface = event->accessibleInterface();
        QObject *object = interface ? interface->object() : event->object();
        s_current->events << NotedAccessibilityEvent{event->type(), object, object ? object->objectName() : QString(),
                                                     interface ? interface->text(QAccessible::Description) : QString()};
    }

    static inline AccessibilityRecorder *s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};
