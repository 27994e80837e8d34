// The one error type of the panel and velunka-cli: a number and a German description, raised by
// the link, the exchange, the commands and the command lines, with the kind of failure it is. The
// panel turns number and description into its boxes; velunka-cli turns the kind into its exit
// status.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>

enum class ErrorKind {
    Usage,         // a bad value given by the user: an option, a port, a line format
    NotReachable,  // the port can't be opened
    LineFailure,   // the open line failed: a write, a read, the device gone
    ReplyTooShort, // the board's reply lacks bytes that were needed
    ReplyTooLong,  // more bytes came than the board's reply has: no reply of the board's alone
    DataLoss,      // received bytes were lost while a command ran
    Results,       // the results database can't be opened, read or written
    Internal,      // anything else
};

class PanelError : public std::exception
{
public:
    PanelError(ErrorKind kind, std::int32_t number, QString description)
        : m_kind(kind), m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }

    ErrorKind kind() const noexcept { return m_kind; }
    std::int32_t number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    ErrorKind m_kind;
    std::int32_t m_number;
    QString m_description;
    QByteArray m_what;
};

// Numbers raised outside the link (the link's own are in linkerrors.h).
namespace PanelErrorNumber {
inline constexpr std::int32_t ReplyTooLong = 6;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t Internal = 51;
}

// Error 9, as the panel reads a reply element the reply lacks.
PanelError subscriptOutOfRange(qsizetype index, qsizetype size);
// Error 9, as velunka-cli needs bytes of the board's reply that did not come.
PanelError replyTooShort(const QByteArray &received, qsizetype needed);
// Error 6, as velunka-cli gets more bytes after its request than the board's reply has.
PanelError replyTooLong(const QByteArray &received, qsizetype most);
PanelError internalError(const QString &what);

// One line for a failure, as velunka-cli's messages and a plan's steps give it: "Fehler 8020: …",
// or for a port that did not open "Die Platine ist nicht erreichbar: <cause>" (the cause alone,
// as the panel's status area words it).
QString failureSummary(const PanelError &error);
