/*
 * Makes the status area look to assistive technology like a read-only multi-line edit field whose
 * text is the area's status text, fetched afresh on every call. A factory hands this interface out
 * for LinkStatusArea widgets, and the installer registers it with Qt.
 */
#include "panel/linkstatusaccessible.h"

#include "panel/linkstatusarea.h"

#include <QAccessibleWidget>

namespace {

class LinkStatusAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LinkStatusAccessible(LinkStatusArea *area) : QAccessibleWidget(area, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Screen readers reach the text through this cast; every other kind falls back to the
        // widget's own.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.readOnly = true;
        shown.multiLine = true;
        return shown;
    }

    // With no children reported, the label inside stays out of the tree, so its text is not read
    // twice.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        // For the text "Zustand" with offsets 2 and 5, mid returns "sta".
        return statusText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(statusText().size()); }

    // The caret is the reader's own: the area draws none, and a moved one changes nothing.
    int cursorPosition() const override { return qMin(m_cursor, characterCount()); }
    // Clamped to the text's length; cursorPosition clamps again because the text may shrink after
    // the move.
    void setCursorPosition(int position) override { m_cursor = qBound(0, position, characterCount()); }

    // Nothing can be selected.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}

    // Where each character stands is the label's business; the area tells no place.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString statusText() const { return static_cast<const LinkStatusArea *>(object())->statusText(); }

    int m_cursor = 0;
};

QAccessibleInterface *linkStatusAccessible(const QString &className, QObject *object)
{
    // Any other class or a non-widget gets nullptr, so Qt looks further for an interface.
    if (className == QLatin1String("LinkStatusArea") && object && object->isWidgetType())
        return new LinkStatusAccessible(static_cast<LinkStatusArea *>(object));
    return nullptr;
}

} // namespace

void installLinkStatusAccessible()
{
    // The function-local static runs installFactory only on the first call, so each new status
    // area registers nothing again.
    static const bool installed = (QAccessible::installFactory(linkStatusAccessible), true);
    Q_UNUSED(installed);
}
