/*
 * Gives the panel's channel and refresh buttons their own accessible interface through a factory
 * that Qt asks for each object it makes accessible. Listing the press action and carrying it out
 * test the same two conditions, enabled and not held by another window's modal box, so what is
 * offered and what is done always agree.
 */
#include "panel/buttonaccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>

namespace {

class ButtonAccessible : public QAccessibleWidget
{
public:
    explicit ButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override
    {
        QString said = QAccessibleWidget::text(kind);
        // Falls back to the button's caption when no accessible name was set on the widget.
        if (kind == QAccessible::Name && said.isEmpty())
            said = button()->text();
        return said;
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        if (button()->isDown())
            shown.pressed = true;
        return shown;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled() && !heldByABox())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // A press that fails the test is dropped quietly; without it, assistive technology could
        // press the button while a box holds the window.
        if (button()->isEnabled() && !heldByABox())
            button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    // A modal box over the button's window: the mouse and the keyboard can't reach the button,
    // and the panel takes no press from elsewhere either.
    bool heldByABox() const
    {
        const QWidget *modal = QApplication::activeModalWidget();
        // Example: a message box parented to the panel is a window of its own, neither the
        // button's window nor its ancestor, so the button is held; a box that contains the button
        // does not hold it.
        return modal && modal != button()->window() && !modal->isAncestorOf(button());
    }
};

QAccessibleInterface *buttonAccessible(const QString &className, QObject *object)
{
    // Matched by class name; any other object gets nullptr, so Qt goes on to its other factories.
    const bool panelButton = className == QLatin1String("ChannelButton") || className == QLatin1String("WrappingButton");
    if (panelButton && object && object->isWidgetType())
        return new ButtonAccessible(static_cast<QAbstractButton *>(object));
    return nullptr;
}

} // namespace

void installButtonAccessible()
{
    // A function-local static is initialised once, so the comma expression registers the factory
    // on the first call only.
    static const bool installed = (QAccessible::installFactory(buttonAccessible), true);
    Q_UNUSED(installed);
}
