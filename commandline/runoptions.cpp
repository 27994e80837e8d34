/*
 * Reads --station and --max-attempts from the read line. A blank name, or a count outside 1 to
 * MostAttempts, is refused with its own usage error.
 */
#include "commandline/runoptions.h"

namespace RunOption {

QString readStation(const ProgramOptions &given)
{
    const QString name = given.value(Station).value_or(QString());
    // The name is checked trimmed but returned as given.
    if (given.isSet(Station) && name.trimmed().isEmpty())
        throw usageError(QStringLiteral("Die Option --station braucht einen Namen."));
    return name;
}

int readMaxAttempts(const ProgramOptions &given)
{
    const std::optional<QString> text = given.value(MaxAttempts);
    // 0 stands for no limit; only decimal digits are read.
    if (!text)
        return 0;
    return int(readNumber(*text, 1, MostAttempts,
                          QStringLiteral("Ungültige Anzahl für --max-attempts: \"%1\" (erlaubt sind 1 bis ")
                              + QString::number(MostAttempts) + u')'));
}

} // namespace RunOption
