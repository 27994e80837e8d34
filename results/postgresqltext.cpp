#include "results/postgresqltext.h"

#include "results/addressforms.h"

#include <QStringList>
#include <QUrl>

namespace {

QString encoded(const QString &text, const QByteArray &keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

QString postgresqlAddressText(const ResultsLocation &location)
{
    QString text = AddressForms::Postgresql;
    if (!location.user.isEmpty())
        text += encoded(location.user) + u'@';
    QStringList query;
    if (location.host.startsWith(u'/'))
        query << QStringLiteral("host=") + encoded(location.host, "/");
    else if (location.host.contains(u':'))
        text += u'[' + location.host + u']';
    else
        text += encoded(location.host, ".");
    if (location.port != 0)
        text += u':' + QString::number(location.port);
    text += u'/' + encoded(location.database);
    for (const auto &[key, value] : location.parameters)
        query << key + u'=' + encoded(value, "/");
    if (!query.isEmpty())
        text += u'?' + query.join(u'&');
    return text;
}
