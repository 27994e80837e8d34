#include "failurereport.h"

#include "commevents.h"
#include "panelerror.h"
#include "seriallink.h"

#include <QPointer>

namespace {

// A box of the window's, kept for its next message: building a box, with its buttons, layout and
// icon, each time would keep the operator waiting. (Qt still makes the box's window afresh each
// time it is shown.)
class KeptMessageBox : public QMessageBox
{
public:
    explicit KeptMessageBox(QWidget *parent) : QMessageBox(parent)
    {
        setStandardButtons(QMessageBox::Ok);
        setWindowModality(Qt::ApplicationModal);
    }

    // While its message is up: a box that comes up over it takes another one.
    bool inUse = false;
};

KeptMessageBox *idleBoxOf(QWidget *parent)
{
    for (QMessageBox *child : parent->findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
        if (auto *box = dynamic_cast<KeptMessageBox *>(child); box && !box->inUse && !box->isVisible())
            return box;
    return new KeptMessageBox(parent);
}

void showBox(QMessageBox &box, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    // Setting an icon loads it afresh, even the same one.
    if (box.icon() != icon)
        box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    box.exec();
}

} // namespace

void showMessageBox(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    if (!parent) {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        showBox(box, title, text, icon);
        return;
    }
    // A box that comes up over another one of the window's (data loss during a reply's box) takes
    // a box of its own.
    QPointer<KeptMessageBox> box = idleBoxOf(parent);
    box->inUse = true;
    showBox(*box, title, text, icon);
    // The window may have gone while the box was open.
    if (box)
        box->inUse = false;
}

QString generalFailureText(const PanelError &error)
{
    return error.description() + QStringLiteral(" (Nr. ") + QString::number(error.number()) + QLatin1Char(')');
}

void reportHandlerError(const PanelError &error, SerialLink &link, QWidget *parent, const ErrorReported &reported)
{
    const bool offline = error.number() == LinkErrorNumber::OpenFailed;
    const QString text = offline ? OfflineText : generalFailureText(error);
    if (reported)
        reported(error.number(), text);
    if (offline)
        showMessageBox(parent, PanelTitle, text);
    else
        showMessageBox(parent, GeneralFailureTitle, text, QMessageBox::Warning);

    // Closing a closed link does nothing; nothing is left to report a failure of the epilogue
    // to, and the panel goes on either way.
    try {
        link.closeBecause(QStringLiteral("nach dem Fehler Nr. %1").arg(error.number()));
    } catch (...) {
    }
}

void runTrapped(SerialLink &link, QWidget *parent, const std::function<void()> &mainPath,
                const ErrorReported &reported)
{
    try {
        mainPath();
    } catch (const PanelError &error) {
        reportHandlerError(error, link, parent, reported);
    } catch (const std::exception &error) {
        reportHandlerError(PanelError(PanelErrorNumber::Internal,
                                      QStringLiteral("Interner Fehler: %1").arg(QString::fromLocal8Bit(error.what()))),
                           link, parent, reported);
    }
}

void warnOfDataLoss(std::int32_t eventCode, QWidget *parent)
{
    if (isDataLossEvent(eventCode))
        showMessageBox(parent, PanelTitle, DataLossText);
}
