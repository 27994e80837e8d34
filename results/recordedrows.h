// A recorded run's row and its steps' rows: their values in the columns' order
// (results/recordedcolumns.h), so that a run goes into a station's file, out of it and on to a
// server through the same lists of values; and such a row back into a run or a step.
#pragma once

#include "results/recordedrun.h"

#include <QString>
#include <QVariantList>

QVariantList runValues(const RecordedRun &run);
QVariantList stepValues(const QString &runId, const RecordedStep &step);
RecordedRun runFromValues(const QVariantList &values);
RecordedStep stepFromValues(const QVariantList &values); // without the run's id
