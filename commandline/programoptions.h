// The reader of every program's command line: a table of options, one reader for the shape of a
// line (options with or without a value, --name=value, positional arguments), the German message
// for each way a line can be wrong, whole numbers in a range, the options' help and the layout of
// the exit statuses' help. On nothing but the error type and Qt Core, so that every program reads
// its line with it, the simulated board too; the options that need the serial line (--port) are in
// commandline/portoptions.h.
#pragma once

#include "errors/velunkaerror.h"
#include "errors/wholenumber.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

// A command line that is refused ends its program with this status, the same in every program
// (common/exitstatus.h's ExitStatus::Usage is held to it); here for a program that reaches no more
// than this reader.
inline constexpr int RefusedLineExitStatus = 2;

struct ExitStatusMeaning
{
    QString status; // "130" or "0"
    QString meaning;
};

// "Rückgabewerte:" and one line per status, for a help text.
QString exitStatusHelp(const QList<ExitStatusMeaning> &statuses);

struct OptionSpec
{
    QString name;      // "port" for --port
    QChar shortName;   // 'h' for -h, or none
    QString valueName; // "PORT", or empty for an option without a value
    QString help;
    bool repeatable = false; // may be given more than once; each value is kept, in order

    bool takesValue() const { return !valueName.isEmpty(); }
    // The same option with a sentence of one program's own after its help.
    OptionSpec withMoreHelp(const QString &sentence) const { return {name, shortName, valueName, help + u' ' + sentence, repeatable}; }
    // The same option, taken more than once.
    OptionSpec givenRepeatedly() const { return {name, shortName, valueName, help, true}; }
};

namespace SharedOption {
inline const OptionSpec Help{QStringLiteral("help"), u'h', {}, QStringLiteral("Zeigt diese Hilfe.")};
inline const OptionSpec Version{QStringLiteral("version"), {}, {}, QStringLiteral("Zeigt Programmname und Version.")};
inline const OptionSpec Log{QStringLiteral("log"), {}, QStringLiteral("DATEI"),
                            QStringLiteral("Hängt jedes Ereignis des Austauschs mit der Platine als eine Zeile an "
                                           "DATEI an.")};
}

// A command line read against a table of options. Its values are read when asked for, so that
// --help and --version answer even beside a bad value.
class ProgramOptions
{
public:
    // The arguments without the program's name. Raises a usage error for an unknown option, an
    // option given twice that is not repeatable, a value missing or given to an option that takes
    // none.
    ProgramOptions(const QStringList &arguments, std::span<const OptionSpec> options);

    bool isSet(const OptionSpec &option) const;
    // The first value given.
    std::optional<QString> value(const OptionSpec &option) const;
    // Every value given, in the order of the line.
    QStringList values(const OptionSpec &option) const;
    // Raises the usage error of an option given twice where this one was, for a repeatable option
    // that a command takes only once.
    void requireOnce(const OptionSpec &option) const;
    const QStringList &positional() const { return m_positional; }

    // --log's file; empty where it is not given. Raises a usage error for an empty name.
    QString logFile() const;

private:
    struct Given
    {
        QString name;
        QString value;
    };
    QList<Given> m_given;
    QStringList m_positional;
};

// The number of `text` from low to high, read by parseWholeNumber (errors/wholenumber.h): decimal
// digits, or with hexAllowed also 0x and hex digits. Else raises the usage error `complaint`, whose
// %1 is the text as given.
long long readNumber(const QString &text, long long low, long long high, const QString &complaint,
                    bool hexAllowed = false);
// The number given to `option`, from low to high, read as readNumber reads it; `byDefault` where the
// option is not given. Raises "Ungültiger Wert für --NAME: "…" (erlaubt sind LOW bis HIGH)".
long long readNumberOption(const ProgramOptions &given, const OptionSpec &option, long long low, long long high,
                           long long byDefault);

// "Unerwartetes Argument: …"
VelunkaError unexpectedArgument(const QString &argument);
// "Die Option --NAME braucht einen Wert.": given last without one, or with an empty one where a
// program needs text.
VelunkaError valueMissing(const QString &optionName);

// The options' lines of a help text: "  --port PORT   Die serielle …", the help wrapped and
// indented under itself.
QString optionsHelp(std::span<const OptionSpec> options);

// The words of a text in lines of at most `width` characters.
QStringList wrappedText(const QString &text, int width);

// "<program>: <what is wrong>" and the line that points to the help, for stderr.
QString usageErrorText(const QString &program, const QString &what, const QString &helpShows);
