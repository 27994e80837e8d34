// The one error type of every program: a number and a German description, raised by every layer
// above, with the kind of failure it is. The panel turns number and description into its boxes;
// velunka-cli turns the kind into its exit status. It knows no layer above it.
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
    Storage,       // a store of records (a database) can't be opened, read or written
    Internal,      // anything else
};

class VelunkaError : public std::exception
{
public:
    VelunkaError(ErrorKind kind, std::int32_t number, QString description)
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
namespace ErrorNumber {
// A value given by the user that is not one the program takes (the serial control's own 380).
inline constexpr std::int32_t InvalidValue = 380;
inline constexpr std::int32_t ReplyTooLong = 6;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t Internal = 51;
}

VelunkaError internalError(const QString &what);
// Error 380 of the kind Usage: a bad value given by the user, in words that say which and why.
VelunkaError usageError(const QString &text);

// One line for a failure, as velunka-cli's messages and a plan's steps give it: "Fehler 8020: …",
// or for a port that did not open "Die Platine ist nicht erreichbar: <cause>" (the cause alone,
// as the panel's status area words it).
QString failureSummary(const VelunkaError &error);
