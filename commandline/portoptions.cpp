/*
 * Reads --port from the stored option values. Each text becomes a port through parsePortChoice,
 * whose usage error for a bad port ends the reading.
 */
#include "commandline/portoptions.h"

namespace SharedOption {

QList<PortChoice> readPorts(const ProgramOptions &given)
{
    QList<PortChoice> all;
    for (const QString &text : given.values(Port))
        all << parsePortChoice(text);
    return all;
}

std::optional<PortChoice> readPort(const ProgramOptions &given)
{
    if (const std::optional<QString> text = given.value(Port))
        return parsePortChoice(*text);
    return std::nullopt;
}

} // namespace SharedOption
