// Qt's own warnings ("Unable to free statement", a plug-in's complaint) are written for Qt's
// developers, in English, raw on stderr between the program's own lines. A program that says
// what went wrong in its own words (an error's number and description, turned into words in one
// place) keeps them off stderr; a critical message and a fatal one still get out, and with
// VELUNKA_QT_MESSAGES=1 in the environment every one does, for a developer's search.
#pragma once

namespace QtMessages {
// Installs the filter for the whole process; once, early in main().
void keepWarningsOffStderr();
}
