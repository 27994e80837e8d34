// The options that name where a plan's runs go and the station they are recorded for, as every
// program that runs plans reads them (velunka-cli test, velunka-station): one wording, one check.
#pragma once

#include "common/programoptions.h"

#include <optional>

namespace ResultsOption {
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

// The option's address as given, refused here when it is bad; nothing where it is not given.
std::optional<QString> readAddress(const ProgramOptions &given, const OptionSpec &option);
// --station's name; empty where it is not given. Raises a usage error for an empty name.
QString readStation(const ProgramOptions &given);

// --max-attempts N: more would be no rule at all.
inline constexpr int MostAttempts = 1000000;
// The usage error's text for --max-attempts with results that go nowhere.
QString attemptsNeedResults();
} // namespace ResultsOption
