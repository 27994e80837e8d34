/*
 * Holds the bench's small helpers. The statistics take their samples by value and sort a copy, so
 * the caller's order is kept, and return NaN on no samples. The formatters turn numbers into
 * report text. The rest read files and pick fields from /proc-style text.
 */
#include "bench/benchstats.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // {3,1,2} gives 2; {4,1,3,2} gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    // Nearest rank: p=95 over 20 values gives rank 19, values[18]; p=0 gives rank 0, clamped to 1,
    // the minimum.
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double minOf(const std::vector<double> &values)
{
    return values.empty() ? NAN : *std::min_element(values.begin(), values.end());
}

double maxOf(const std::vector<double> &values)
{
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString signedMs(double ms, int decimals)
{
    // Zero counts as plus; the minus is U+2212, so −2.5 with one decimal reads "−2.5 ms".
    return (ms >= 0 ? QStringLiteral("+") : QStringLiteral("−")) + fixed(std::abs(ms), decimals) + QStringLiteral(" ms");
}

QString mib(double kib)
{
    // 2048 KiB gives "2.0 MiB".
    return fixed(kib / 1024.0, 1) + QStringLiteral(" MiB");
}

QString grouped(qint64 n)
{
    // English grouping: 1234567 gives "1,234,567".
    return QLocale(QLocale::English).toString(n);
}

QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString procField(const QString &text, const QString &key)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // The first matching line wins; "VmRSS:   1234 kB" with key VmRSS gives "1234 kB".
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

long long procNumber(const QString &text, const QString &key)
{
    // The first word, so "1234 kB" gives 1234; a missing or non-numeric field gives 0.
    return procField(text, key).section(QLatin1Char(' '), 0, 0).toLongLong();
}

QString loadAverage()
{
    // The first three fields are the 1, 5 and 15 minute averages.
    return readText(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 2);
}
