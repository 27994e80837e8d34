// The one error type of the panel: a number and a German description, raised by the link,
// the exchange and the commands, and turned into words for the operator by the window alone.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>

class PanelError : public std::exception
{
public:
    PanelError(std::int32_t number, QString description)
        : m_number(number), m_description(std::move(description)),
          m_what(m_description.toUtf8())
    {
    }

    std::int32_t number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    std::int32_t m_number;
    QString m_description;
    QByteArray m_what;
};

// Numbers raised outside the link (the link's own are in linkerrors.h).
namespace PanelErrorNumber {
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t Internal = 51;
}

PanelError subscriptOutOfRange(qsizetype index, qsizetype size);
