#include "failurereport.h"

#include "commevents.h"
#include "panelerror.h"
#include "seriallink.h"

void showMessageBox(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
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
