// The bench's arithmetic and its readers of /proc: medians and percentiles of a series, numbers
// written with fixed decimals, and the "Key: value" lines of the kernel's text files.
#pragma once

#include <QString>

#include <vector>

double median(std::vector<double> values);
// Nearest rank: the smallest value with at least p percent of the values at or below it.
double percentile(std::vector<double> values, double p);
double minOf(const std::vector<double> &values);
double maxOf(const std::vector<double> &values);

QString fixed(double value, int decimals);
// "+1.023 ms", "−0.026 ms": a difference, its sign always shown.
QString signedMs(double ms, int decimals = 3);
QString mib(double kib);
// 100000 as "100,000".
QString grouped(qint64 n);

// The whole file as text; empty when it can't be read.
QString readText(const QString &path);
// A "Key:   value" line of /proc/cpuinfo, /proc/meminfo or /proc/<pid>/status.
QString procField(const QString &text, const QString &key);
// The field's first word as a number ("1234 kB" gives 1234).
long long procNumber(const QString &text, const QString &key);
// The three load averages of /proc/loadavg.
QString loadAverage();
