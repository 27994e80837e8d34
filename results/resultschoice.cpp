/*
 * Picks the results location by precedence: the option's text if given, then the environment
 * variable, then the station's own file. Only the first source found is parsed.
 */
#include "results/resultschoice.h"

#include "results/stationresultsfile.h"

#include <QProcessEnvironment>

namespace {
const QString EnvironmentVariable = QStringLiteral("VELUNKA_RESULTS");
}

ResultsLocation chosenResultsLocation(const std::optional<QString> &option)
{
    if (option)
        return parseResultsLocation(*option);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // contains() tests whether the variable is set, not whether it is empty, so a variable set to
    // "" still wins and goes to parseResultsLocation.
    if (environment.contains(EnvironmentVariable))
        return parseResultsLocation(environment.value(EnvironmentVariable));
    return stationResultsLocation();
}
