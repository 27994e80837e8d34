// The options that name where a plan's runs go, the station they are recorded for and the retest
// limit, as every program that runs plans reads them (velunka-cli test, velunka-station): one
// wording, one check of the value's shape. What an address means, and whether a limit has runs to
// be counted in, is the results' business (results/retestrule.h).
#pragma once

#include "commandline/programoptions.h"

#include <optional>

namespace RunOption {
inline const OptionSpec Results{
    QStringLiteral("results"), {}, QStringLiteral("ADRESSE"),
    QStringLiteral("Die Ergebnisdatenbank: sqlite:DATEI, postgresql://[BENUTZER@]RECHNER[:PORT]/"
                   "DATENBANK[?sslmode=…] (ein Server der Linie; jeder Lauf wird zuerst in der "
                   "Datei der Station gespeichert und von dort weitergeleitet) oder none. Sonst "
                   "gilt VELUNKA_RESULTS, sonst die Datei der Station (velunka/results.sqlite im "
                   "Datenordner des Benutzers). Ein Passwort gehört nicht in die Adresse: libpq "
                   "liest es aus ~/.pgpass, PGPASSFILE oder PGPASSWORD.")};
inline const OptionSpec Station{QStringLiteral("station"), {}, QStringLiteral("NAME"),
                                QStringLiteral("Der Name der Prüfstation in den Ergebnissen (sonst der Rechnername).")};

// --max-attempts N: more would be no rule at all.
inline constexpr int MostAttempts = 1000000;
inline const OptionSpec MaxAttempts{
    QStringLiteral("max-attempts"), {}, QStringLiteral("N"),
    QStringLiteral("Ein Prüfling, der diesen Plan schon N-mal nicht bestanden hat, wird nicht mehr geprüft, "
                   "sondern zum Aussortieren gemeldet (1 bis %1; sonst ohne Grenze).")
        .arg(MostAttempts)};

// --station's name; empty where it is not given. Raises a usage error for an empty name.
QString readStation(const ProgramOptions &given);
// --max-attempts' number; 0 where it is not given. Raises a usage error for a bad number.
int readMaxAttempts(const ProgramOptions &given);
} // namespace RunOption
