// The forms an address of the results database takes, by how each begins, and the words that name
// them in a message: the one place each beginning is written, for reading and for showing alike.
#pragma once

#include <QLatin1StringView>
#include <QString>

namespace AddressForms {

inline constexpr QLatin1StringView Sqlite{"sqlite:"};
inline constexpr QLatin1StringView Postgresql{"postgresql://"};
inline constexpr QLatin1StringView Postgres{"postgres://"}; // libpq's other spelling; shown as Postgresql
inline constexpr QLatin1StringView None{"none"};

// "sqlite:DATEI, postgresql://[BENUTZER@]… (auch postgres://) oder none", for a message that
// tells the forms allowed.
QString allowedForms();

} // namespace AddressForms
