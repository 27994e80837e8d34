// How the panel tells the operator things, and how a failed handler ends: every handler runs its
// main path under one trap, and every error it raises comes here to be put into words.
#pragma once

#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <functional>

class VelunkaError;
class QWidget;
class SerialLink;

inline const QString PanelTitle = QStringLiteral("Velunka");
inline const QString GeneralFailureTitle = QStringLiteral("Laufzeitfehler");
inline const QString OfflineText = QStringLiteral(
    "Die Anlage ist nicht angeschlosen oder Sie haben die falsche serielle Schnittstelle gewählt. "
    "Das Programm arbeitet offline!");
inline const QString DataLossText = QStringLiteral("Datenverlust!");

// A modal box with the OK button only; returns when the operator has pressed it.
void showMessageBox(QWidget *parent, const QString &title, const QString &text,
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

// Inside a fixed wait, before showMessageBox with the same parent and words: the box it will take
// is made and laid out ahead. With an empty text, only made: its words come with the reply.
void prepareMessageBox(QWidget *parent, const QString &title, const QString &text,
                       QMessageBox::Icon icon = QMessageBox::NoIcon);

// "<description> (Nr. <number>)"
QString generalFailureText(const VelunkaError &error);

// Hears of each error box as it goes up: the error's number and the text the box shows.
using ErrorReported = std::function<void(std::int32_t number, const QString &shownText)>;

// The one failure epilogue: the message, then the link closed if it is open.
void reportHandlerError(const VelunkaError &error, SerialLink &link, QWidget *parent,
                        const ErrorReported &reported = {});

// Runs a handler's main path; any error ends it through reportHandlerError.
void runTrapped(SerialLink &link, QWidget *parent, const std::function<void()> &mainPath,
                const ErrorReported &reported = {});

// The handler of the link's commEvent: the data-loss warning for every data-loss event.
void warnOfDataLoss(std::int32_t eventCode, QWidget *parent);
