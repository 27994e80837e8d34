// Qt's own words on the panel's dialogs and boxes (the buttons "Abbrechen", "OK", …) in German,
// whatever the user's locale: the panel speaks German throughout.
#pragma once

// Loads Qt's German translations once per program: from a translations folder beside the
// program where the Windows package puts them, else from Qt's own translations folder (on
// Debian the package qt6-translations-l10n). False where neither has them; Qt's words then stay
// English.
bool useGermanToolkitTexts();
