#include "portmemory.h"

#include "panelerror.h"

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
    if (text.isEmpty())
        return std::nullopt;
    try {
        return parsePortChoice(text);
    } catch (const PanelError &) {
        return std::nullopt; // edited by hand into something no port is: as if nothing were kept
    }
}

void rememberPort(const PortChoice &choice)
{
    QSettings settings = userSettings();
    settings.setValue(PortKey, choice.text());
    settings.sync();
}
