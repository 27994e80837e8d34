/*
 * Replaces Qt's message handler with one that passes only critical and fatal messages on to the
 * handler it replaced. With VELUNKA_QT_MESSAGES=1, Qt's handler stays in place.
 */
#include "common/qtmessages.h"

#include <QtGlobal>

namespace {

QtMessageHandler qtsOwn = nullptr;

void filtered(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qtsOwn(type, context, message);
}

} // namespace

namespace QtMessages {

void keepWarningsOffStderr()
{
    if (qEnvironmentVariableIntValue("VELUNKA_QT_MESSAGES") == 1)
        return;
    qtsOwn = qInstallMessageHandler(filtered);
}

} // namespace QtMessages
