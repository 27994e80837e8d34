/*
 * Reads a program's arguments against a table of OptionSpec into an ordered list of given names
 * and values, plus the positional words. Only the line's shape is checked there; each value is
 * checked later, when readNumber, readNumberOption or logFile reads it. Every refusal is a usage
 * error. The help is laid out in two columns: optionsHelp and exitStatusHelp pad each label and
 * wrap its text with wrappedText so that the whole line fits HelpWidth.
 */
#include "commandline/programoptions.h"

#include <algorithm>

namespace {
// HelpColumn is the narrowest label column, and HelpWidth is the width of a whole help line, label
// included.
constexpr int HelpColumn = 16;
constexpr int HelpWidth = 96;

// "-1" is a value (a negative number, which each value's own check refuses), not an option.
bool isOption(const QString &argument)
{
    // A lone "-" fails the size check, so it is positional as well.
    return argument.size() > 1 && argument.front() == u'-' && !argument.at(1).isDigit();
}

QString optionName(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

VelunkaError givenTwice(const QString &name)
{
    return usageError(QStringLiteral("Die Option --%1 ist mehrfach angegeben.").arg(name));
}

QString optionLabel(const OptionSpec &option)
{
    QString label = QStringLiteral("--") + option.name;
    if (!option.shortName.isNull())
        label = QStringLiteral("-%1, ").arg(option.shortName) + label;
    if (option.takesValue())
        label += u' ' + option.valueName;
    return label;
}

} // namespace

QStringList wrappedText(const QString &text, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // A word longer than width still gets its own line and is not broken. With width 10, "ab
        // cdefgh ij" gives "ab cdefgh" (9 characters) and "ij". Text with no words gives no lines.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

long long readNumber(const QString &text, long long low, long long high, const QString &complaint, bool hexAllowed)
{
    const std::optional<long long> value = parseWholeNumber(text, {.hex = hexAllowed});
    if (!value || *value < low || *value > high)
        throw usageError(complaint.arg(text));
    return *value;
}

long long readNumberOption(const ProgramOptions &given, const OptionSpec &option, long long low, long long high,
                           long long byDefault)
{
    const std::optional<QString> text = given.value(option);
    if (!text)
        return byDefault;
    // The complaint keeps %1 open for readNumber, which fills it with the text as typed; hex is
    // not accepted here.
    return readNumber(*text, low, high,
                      QStringLiteral("Ungültiger Wert für --") + option.name + QStringLiteral(": \"%1\" (erlaubt sind ")
                          + QString::number(low) + QStringLiteral(" bis ") + QString::number(high) + u')');
}

VelunkaError unexpectedArgument(const QString &argument)
{
    return usageError(QStringLiteral("Unerwartetes Argument: %1").arg(argument));
}

VelunkaError valueMissing(const QString &optionName)
{
    return usageError(QStringLiteral("Die Option --%1 braucht einen Wert.").arg(optionName));
}

ProgramOptions::ProgramOptions(const QStringList &arguments, std::span<const OptionSpec> options)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!isOption(argument)) {
            m_positional << argument;
            continue;
        }
        // Only the dashes are dropped, so the match does not depend on how many were typed: "-h"
        // and "--h" both reach short name h.
        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
        std::optional<QString> inlineValue;
        // The split is at the first '=', so the value may itself hold '='; "--port=" gives an
        // empty value.
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            inlineValue = name.mid(equals + 1);
            name = name.left(equals);
        }
        const auto spec = std::find_if(options.begin(), options.end(), [&name](const OptionSpec &option) {
            return name == option.name || (name.size() == 1 && name.front() == option.shortName);
        });
        if (spec == options.end())
            throw usageError(QStringLiteral("Unbekannte Option: %1").arg(optionName(name)));
        // Checked before this occurrence is stored, so a second "-h" raises givenTwice with the
        // long name.
        if (isSet(*spec) && !spec->repeatable)
            throw givenTwice(spec->name);
        QString value;
        if (spec->takesValue()) {
            // A separate value is the next argument, whatever it looks like: "--port --help" gives
            // --port the value "--help".
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            else
                throw valueMissing(spec->name);
        } else if (inlineValue) {
            throw usageError(QStringLiteral("Die Option --%1 nimmt keinen Wert.").arg(spec->name));
        }
        // A flag is stored with an empty value, which value() still reports as present, so isSet
        // works for flags too.
        m_given.append({spec->name, value});
    }
}

bool ProgramOptions::isSet(const OptionSpec &option) const
{
    return value(option).has_value();
}

std::optional<QString> ProgramOptions::value(const OptionSpec &option) const
{
    // The first occurrence wins; the later values of a repeatable option are seen only through
    // values().
    for (const Given &given : m_given)
        if (given.name == option.name)
            return given.value;
    return std::nullopt;
}

QStringList ProgramOptions::values(const OptionSpec &option) const
{
    QStringList all;
    for (const Given &given : m_given)
        if (given.name == option.name)
            all << given.value;
    return all;
}

void ProgramOptions::requireOnce(const OptionSpec &option) const
{
    // Only a repeatable option can be stored twice, because the constructor already refused the
    // others.
    if (values(option).size() > 1)
        throw givenTwice(option.name);
}

QString ProgramOptions::logFile() const
{
    const std::optional<QString> file = value(SharedOption::Log);
    // "--log=" is refused here; where --log is absent the result is a null QString.
    if (file && file->isEmpty())
        throw usageError(QStringLiteral("Die Option --log braucht einen Dateinamen."));
    return file.value_or(QString());
}

QString optionsHelp(std::span<const OptionSpec> options)
{
    // One column for every option's text, wide enough for the longest label.
    int column = HelpColumn;
    // The +1 leaves at least one space before the help. For example, "  --max-attempts N" is 18
    // characters, so the column becomes 19 and the help wraps at 77.
    for (const OptionSpec &option : options)
        column = std::max<int>(column, int(QStringLiteral("  ").size() + optionLabel(option).size()) + 1);
    QString text;
    for (const OptionSpec &option : options) {
        const QString label = QStringLiteral("  ") + optionLabel(option);
        const QStringList lines = wrappedText(option.help, HelpWidth - column);
        // leftJustified pads without cutting. lines.value(0) is empty for a help with no words, so
        // the option still gets its label line.
        text += label.leftJustified(column) + lines.value(0) + u'\n';
        for (qsizetype k = 1; k < lines.size(); ++k)
            text += QString(column, u' ') + lines.at(k) + u'\n';
    }
    return text;
}

QString exitStatusHelp(const QList<ExitStatusMeaning> &statuses)
{
    // "  130" is 5 characters, which leaves two spaces before the meaning.
    constexpr int MeaningColumn = 7;
    QString text = QStringLiteral("Rückgabewerte:\n");
    for (const ExitStatusMeaning &meaning : statuses) {
        const QStringList lines = wrappedText(meaning.meaning, HelpWidth - MeaningColumn);
        text += (QStringLiteral("  ") + meaning.status).leftJustified(MeaningColumn) + lines.value(0) + u'\n';
        for (qsizetype k = 1; k < lines.size(); ++k)
            text += QString(MeaningColumn, u' ') + lines.at(k) + u'\n';
    }
    return text;
}

QString usageErrorText(const QString &program, const QString &what, const QString &helpShows)
{
    // The three-argument arg fills all placeholders in one pass, both %1 with the program, so a
    // '%' inside what is not read as a placeholder.
    return QStringLiteral("%1: %2\nAufruf: %1 --help zeigt %3.\n").arg(program, what, helpShows);
}
