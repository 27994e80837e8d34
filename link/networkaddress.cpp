#include "link/networkaddress.h"

#include "errors/wholenumber.h"
#include "link/linkerrors.h"

#include <QRegularExpression>

namespace {
const QString Forms = QStringLiteral("socket://RECHNER:PORT oder rfc2217://RECHNER:PORT");

VelunkaError malformed(const QString &text, const QString &why)
{
    return LinkError::invalidNetworkAddress(text, QStringLiteral("%1; erwartet wird %2").arg(why, Forms));
}
} // namespace

QString NetworkAddress::hostAndPort() const
{
    const QString shownHost = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shownHost).arg(port);
}

std::optional<NetworkAddress> parseNetworkAddress(const QString &text)
{
    // Every local port's text ends here, before the regular-expression engine is started: a
    // panel on a local port never pays for its compiling and its memory.
    if (!text.contains(QLatin1String("://")))
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.-]*)://(.*)$)"));
    const QRegularExpressionMatch schemeMatch = scheme.match(text);
    if (!schemeMatch.hasMatch())
        return std::nullopt;

    NetworkAddress address;
    const QString schemeName = schemeMatch.captured(1).toLower();
    if (schemeName == QLatin1String("socket"))
        address.protocol = NetworkAddress::Protocol::Raw;
    else if (schemeName == QLatin1String("rfc2217"))
        address.protocol = NetworkAddress::Protocol::Rfc2217;
    else
        throw malformed(text, QStringLiteral("unbekannte Art %1://").arg(schemeMatch.captured(1)));

    // A host name or IPv4 address, or an IPv6 address in brackets; then the port.
    static const QRegularExpression hostPort(
        QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?)):([0-9]+)$)"));
    const QRegularExpressionMatch match = hostPort.match(schemeMatch.captured(2));
    if (!match.hasMatch()) {
        if (!schemeMatch.captured(2).contains(u':'))
            throw malformed(text, QStringLiteral("der Port fehlt"));
        throw malformed(text, QStringLiteral("Rechner oder Port sind nicht lesbar"));
    }
    // The port's value decides, not how many digits it is written with: "00002013" is 2013.
    QString portText = match.captured(4);
    while (portText.size() > 1 && portText.startsWith(u'0'))
        portText.remove(0, 1);
    const std::optional<long long> port = parseWholeNumber(portText);
    if (!port || !TcpPort::isValid(*port))
        throw malformed(text,
                        QStringLiteral("der Port muss zwischen %1 und %2 liegen").arg(TcpPort::Lowest).arg(TcpPort::Highest));
    address.host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    address.port = quint16(*port);
    address.written = text;
    return address;
}
