/*
 * Makes and reads port choices: the factories check a port number or device name before a choice
 * exists, so a PortChoice built through them holds a checked kind. parsePortChoice sends text to
 * one of the three factories, and text and devicePath turn the held kind back into the words the
 * user gave or the device the link opens.
 */
#include "link/portchoice.h"

#include "link/linkerrors.h"

#include <algorithm>

namespace {
// Gathers several lambdas into one callable, so that std::visit can pick the one that matches the
// kind the variant holds.
template<class... Ways>
struct Overloaded : Ways...
{
    using Ways::operator()...;
};
} // namespace

PortChoice PortChoice::number(int portNumber)
{
    if (portNumber < FirstNumber || portNumber > LastNumber)
        throw LinkError::invalidPortNumber(portNumber);
    return PortChoice(ClassicPort{portNumber});
}

PortChoice PortChoice::device(const QString &name)
{
    if (name.isEmpty())
        throw LinkError::invalidPortName(name);
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw LinkError::portNameWithControlCharacters(name);
    return PortChoice(LocalDevice{name});
}

int PortChoice::portNumber() const
{
    const ClassicPort *classic = std::get_if<ClassicPort>(&m_kind);
    return classic ? classic->number : 0;
}

QString PortChoice::text() const
{
    return std::visit(Overloaded{
                          [](const ClassicPort &port) { return QString::number(port.number); },
                          [](const LocalDevice &device) { return device.name; },
                          [](const NetworkAddress &address) { return address.written; },
                      },
                      m_kind);
}

QString PortChoice::devicePath(const PortNamer &namer) const
{
    return std::visit(Overloaded{
                          [&](const ClassicPort &port) { return namer(port.number); },
                          [](const LocalDevice &device) { return namedPortDevice(device.name); },
                          [](const NetworkAddress &address) { return address.written; },
                      },
                      m_kind);
}

QString portInWords(const PortChoice &choice, const QString &device)
{
    return choice.isNumber() ? QStringLiteral("%1 (%2)").arg(choice.text(), device) : choice.text();
}

PortChoice parsePortChoice(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw LinkError::invalidPortName(text);
    if (const std::optional<NetworkAddress> address = parseNetworkAddress(trimmed))
        return PortChoice::network(*address);
    // A leading sign is skipped for the digit test, so "+3" reads as port 3 and "-5" reaches
    // number() and is refused there as out of range; a lone "-" has no digits after the sign and
    // becomes a device name.
    qsizetype digitsFrom = trimmed.front() == QLatin1Char('-') || trimmed.front() == QLatin1Char('+') ? 1 : 0;
    const bool allDigits = trimmed.size() > digitsFrom
        && std::all_of(trimmed.begin() + digitsFrom, trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!allDigits)
        return PortChoice::device(text);
    bool fits = false;
    const int number = trimmed.toInt(&fits);
    // A number too long for an int is out of range all the same.
    if (!fits)
        throw LinkError::invalidPortName(text);
    return PortChoice::number(number);
}
