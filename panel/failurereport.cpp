#include "panel/failurereport.h"

#include "link/commevents.h"
#include "errors/velunkaerror.h"
#include "link/seriallink.h"

#include <QLayout>

#include <memory>

namespace {

QMessageBox *newBox(QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// The window keeps its boxes for the next message: building a box, with its button, layout and
// icon, for every message would keep the operator waiting. A box that is up (data loss during a
// reply's box) is not free, and the message takes another one.
QMessageBox *freeBoxOf(QWidget *parent)
{
    for (QMessageBox *box : parent->findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
        if (!box->isVisible())
            return box;
    return newBox(parent);
}

void giveWords(QMessageBox *box, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    // Setting an icon loads it afresh, even the same one.
    if (box->icon() != icon)
        box->setIcon(icon);
    box->setWindowTitle(title);
    // Setting the text lays the box out again, even for the same text.
    if (box->text() != text)
        box->setText(text);
}

} // namespace

void prepareMessageBox(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    QMessageBox *box = freeBoxOf(parent);
    if (!text.isEmpty()) {
        giveWords(box, title, text, icon);
        box->ensurePolished();
        box->layout()->activate();
    }
    // The window system's window too: a box that is answered loses its window when it closes, and
    // making a new one is most of what showing a box costs.
    box->winId();
}

void showMessageBox(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    std::unique_ptr<QMessageBox> unparented;
    QMessageBox *box = nullptr;
    if (parent) {
        box = freeBoxOf(parent);
    } else {
        unparented.reset(newBox(nullptr));
        box = unparented.get();
    }
    giveWords(box, title, text, icon);
    box->exec();
}

QString generalFailureText(const VelunkaError &error)
{
    return error.description() + QStringLiteral(" (Nr. ") + QString::number(error.number()) + QLatin1Char(')');
}

void reportHandlerError(const VelunkaError &error, SerialLink &link, QWidget *parent, const ErrorReported &reported)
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
    } catch (const VelunkaError &error) {
        reportHandlerError(error, link, parent, reported);
    } catch (const std::exception &error) {
        reportHandlerError(internalError(QString::fromLocal8Bit(error.what())), link, parent, reported);
    }
}

void warnOfDataLoss(std::int32_t eventCode, QWidget *parent)
{
    if (isDataLossEvent(eventCode))
        showMessageBox(parent, PanelTitle, DataLossText);
}
