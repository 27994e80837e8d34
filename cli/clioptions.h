// velunka-cli's own options as data: each one's name, value and help, those every command takes,
// and the words some of them (and pulse's channel) accept. Which command takes which is the
// commands' table (clicommandtable.h); reading the values is commandvalues.h's job.
#pragma once

#include "commandline/portoptions.h"
#include "results/yieldquery.h"

#include <QList>
#include <QString>
#include <utility>

namespace CliOption {
extern const OptionSpec Json;
extern const OptionSpec FixedWait;
// --port, taken once per socket by test.
extern const OptionSpec Port;
extern const OptionSpec Log;

// pulse
extern const OptionSpec Hold;
// watch
extern const OptionSpec Interval;

// test
extern const OptionSpec Junit;
extern const OptionSpec Csv;
extern const OptionSpec Unit;
extern const OptionSpec KeepGoing;
// The station's option, with what velunka-cli does besides.
extern const OptionSpec MaxAttempts;

// results and yield: which runs, and how they are printed.
extern const OptionSpec UnitFilter;
extern const OptionSpec PlanFilter;
extern const OptionSpec StationFilter;
extern const OptionSpec Since;
extern const OptionSpec Until;
extern const OptionSpec Failed;
extern const OptionSpec Limit;
extern const OptionSpec By;
extern const OptionSpec CsvOut;
// The database results and yield ask: --results of test names where runs go, this one where they
// are read.
extern const OptionSpec QueriedResults;

// Every command takes these.
const QList<OptionSpec> &common();

bool hasOptionNamed(const QList<OptionSpec> &options, const QString &name);
} // namespace CliOption

// --by's words and their groupings, in the order the help and the complaint name them.
const QList<std::pair<QString, YieldGrouping>> &yieldGroupings();

// The channels pulse takes, in words: "B5, C4, C5, D2" and `lastSeparator` before "D3".
QString pulseChannels(const QString &lastSeparator);
