/*
 * Keeps the operator's chosen port under one settings key, stored as the text a PortChoice gives
 * and parsed back with parsePortChoice.
 */
#include "panel/portmemory.h"

#include <QSettings>

namespace {
const QString PortKey = QStringLiteral("Schnittstelle/Port");

QSettings userSettings()
{
    return QSettings(QStringLiteral("Velunka"), QStringLiteral("velunka"));
}
} // namespace

std::optional<PortChoice> rememberedPort()
{
    const QString text = userSettings().value(PortKey).toString();
    // A missing key reads as empty text, which gives none without ever reaching the parser.
    if (text.isEmpty())
        return std::nullopt;
    return parsePortChoice(text);
}

void rememberPort(const PortChoice &choice)
{
    QSettings settings = userSettings();
    settings.setValue(PortKey, choice.text());
    settings.sync();
}
