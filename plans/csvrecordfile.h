// The production record on disk: the CSV file every run on a station appends its row to. It is
// looked at before the run (a regular file, or none yet; its header the record's own) and takes
// each run's row whole, on a line of its own, or not at all.
#pragma once

#include <QString>

class CsvRecordFile
{
public:
    // An empty path or /dev/null: no record.
    explicit CsvRecordFile(QString path);

    // Before the first byte goes to the board: the file can take a row. Makes a missing file.
    // False with why in `error`.
    bool check(QString *error) const;
    // The header first in an empty file. False with why in `error`; the file is then as it was.
    bool append(const QString &row, QString *error) const;

private:
    // No path, or the null device: no record is kept.
    bool isNone() const;

    QString m_path;
};
