#include "link/portchoice.h"

#include "link/linkerrors.h"
#include "link/networkaddress.h"

#include <algorithm>

PortChoice PortChoice::number(int portNumber)
{
    if (portNumber < FirstNumber || portNumber > LastNumber)
        throw LinkError::invalidPortNumber(portNumber);
    return PortChoice(portNumber, {});
}

PortChoice PortChoice::device(const QString &name)
{
    if (name.isEmpty())
        throw LinkError::invalidPortName(name);
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw LinkError::portNameWithControlCharacters(name);
    return PortChoice(0, name);
}

PortChoice PortChoice::network(const QString &url)
{
    if (!parseNetworkAddress(url))
        throw LinkError::invalidPortName(url);
    return PortChoice(0, url, true);
}

PortChoice parsePortChoice(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw LinkError::invalidPortName(text);
    if (parseNetworkAddress(trimmed))
        return PortChoice::network(trimmed);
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
