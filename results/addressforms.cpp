/*
 * Gives the German message text that lists every accepted form of a results database address.
 */
#include "results/addressforms.h"

namespace AddressForms {

QString allowedForms()
{
    return QStringLiteral("sqlite:DATEI, postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK][?PARAMETER=WERT&…] "
                          "(auch postgres://) oder none");
}

} // namespace AddressForms
