// The command line that velunka and velunka-cli share: each way a line can be wrong and its German
// message, the shared --port and --log, values read only when asked for, and the help's lines.
#include "tests/support/expectedtexts.h"
#include "errors/velunkaerror.h"
#include "commandline/portoptions.h"

#include <QTest>

#include <array>

namespace {
// An option whose third field, the value name, is empty, which makes it a flag: a value such as
// --json=1 is refused.
const OptionSpec Json{QStringLiteral("json"), {}, {}, QStringLiteral("Als JSON.")};
// The option set every line is read against; any other option name in a line is a usage error.
const QList<OptionSpec> Options{SharedOption::Help, SharedOption::Version, SharedOption::Port, SharedOption::Log, Json};

// The usage error's description, or "" where the line is read without one.
QString problemWith(const QStringList &arguments)
{
    // Building ProgramOptions checks only the line's shape; the port and the log file are read
    // only on request, so both are read here to bring their errors out too.
    try {
        const ProgramOptions options(arguments, Options);
        SharedOption::readPort(options);
        options.logFile();
        return {};
    } catch (const VelunkaError &error) {
        // An error of another kind gives a text that matches no expected description, so that row
        // fails and shows the error.
        if (error.kind() != ErrorKind::Usage)
            return QStringLiteral("(not a usage error: %1)").arg(error.description());
        return error.description();
    }
}
} // namespace

class ProgramOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void badLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        using namespace Expected;
        QTest::newRow("unknown long") << QStringList{"--baud", "9600"} << unknownOption("--baud");
        QTest::newRow("unknown short") << QStringList{"-x"} << unknownOption("-x");
        // A long name written with one dash is reported in its two-dash form.
        QTest::newRow("unknown with one dash") << QStringList{"-baud"} << unknownOption("--baud");
        QTest::newRow("unknown with a value") << QStringList{"--baud=9600"} << unknownOption("--baud");
        QTest::newRow("value missing at the end") << QStringList{"--port"} << optionNeedsValue("--port");
        QTest::newRow("value to a flag") << QStringList{"--json=1"} << optionTakesNoValue("--json");
        // Giving an option twice is refused whether its values are written as a separate argument
        // or after "=".
        QTest::newRow("given twice") << QStringList{"--port", "3", "--port=4"} << optionGivenTwice("--port");
        QTest::newRow("flag twice") << QStringList{"--json", "--json"} << optionGivenTwice("--json");
        QTest::newRow("port 0") << QStringList{"--port", "0"} << portNumberOutOfRange("0");
        QTest::newRow("port 256") << QStringList{"--port=256"} << portNumberOutOfRange("256");
        QTest::newRow("port -1") << QStringList{"--port", "-1"} << portNumberOutOfRange("-1");
        // An empty port is refused as a bad name, not as out of range; an empty log has a message
        // of its own.
        QTest::newRow("empty port") << QStringList{"--port", ""} << badPortName("");
        QTest::newRow("empty log") << QStringList{"--log="} << LogNeedsFileName;
        QTest::newRow("a good line") << QStringList{"--port", "/dev/ttyUSB0", "--log", "x.log", "--json"} << QString();
        // The argument after --log is taken as its value even when it starts with dashes.
        QTest::newRow("the next argument is the value") << QStringList{"--log", "--json"} << QString();
    }
    void badLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        QCOMPARE(problemWith(arguments), problem);
    }

    void valuesAndPositionals()
    {
        // Arguments that name no option, including "-1" and "x", stay positional in their order;
        // "-h" sets help.
        const ProgramOptions options({"read", "--port=/dev/ttyUSB0", "-1", "--log", "a b.log", "-h", "x"}, Options);
        QCOMPARE(options.positional(), (QStringList{"read", "-1", "x"}));
        QCOMPARE(SharedOption::readPort(options)->text(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(options.logFile(), QStringLiteral("a b.log"));
        QVERIFY(options.isSet(SharedOption::Help));
        QVERIFY(!options.isSet(SharedOption::Version));
        QVERIFY(!options.isSet(Json));
        // With an empty line, readPort gives an empty result and logFile an empty string.
        const ProgramOptions none({}, Options);
        QVERIFY(!SharedOption::readPort(none));
        QCOMPARE(none.logFile(), QString());
    }

    // --help answers even beside a bad port: the port is read only when it is asked for.
    void helpBesideABadValue()
    {
        // The line is accepted with port 0; the error comes only from readPort.
        const ProgramOptions options({"--port", "0", "--help"}, Options);
        QVERIFY(options.isSet(SharedOption::Help));
        QVERIFY_THROWS_EXCEPTION(VelunkaError, SharedOption::readPort(options));
    }

    // The shared --port help names port 3's device as this platform names it.
    void portHelpNamesThisPlatformsPort3()
    {
#ifdef Q_OS_WIN
        const QString port3 = QStringLiteral("(3 ist COM3)");
#else
        const QString port3 = QStringLiteral("(3 ist /dev/ttyS2)");
#endif
        QVERIFY2(SharedOption::Port.help.contains(port3), qPrintable(SharedOption::Port.help));
        QVERIFY(SharedOption::Port.help.startsWith(QStringLiteral("Die serielle Schnittstelle: eine Nummer von 1 bis 255 (3 ist ")));
    }

    // A number option of any program: its default where it is not given, digits only and in its
    // range where it is, refused in one wording otherwise.
    void numberOption_data()
    {
        // Where a problem is expected, the value column is 0 and is never compared.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not given") << QStringList{} << 7LL << QString();
        QTest::newRow("given") << QStringList{"--count", "12"} << 12LL << QString();
        QTest::newRow("the lowest") << QStringList{"--count=0"} << 0LL << QString();
        QTest::newRow("the highest") << QStringList{"--count", "100"} << 100LL << QString();
        QTest::newRow("leading zeros") << QStringList{"--count", "0100"} << 100LL << QString();
        QTest::newRow("beyond") << QStringList{"--count", "101"} << 0LL << "Ungültiger Wert für --count: \"101\" (erlaubt sind 0 bis 100)";
        QTest::newRow("negative") << QStringList{"--count", "-1"} << 0LL << "Ungültiger Wert für --count: \"-1\" (erlaubt sind 0 bis 100)";
        QTest::newRow("hex") << QStringList{"--count", "0x10"} << 0LL << "Ungültiger Wert für --count: \"0x10\" (erlaubt sind 0 bis 100)";
        QTest::newRow("empty") << QStringList{"--count="} << 0LL << "Ungültiger Wert für --count: \"\" (erlaubt sind 0 bis 100)";
        QTest::newRow("a percent sign") << QStringList{"--count=%1"} << 0LL << "Ungültiger Wert für --count: \"%1\" (erlaubt sind 0 bis 100)";
    }
    void numberOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(qlonglong, value);
        QFETCH(QString, problem);
        // The option accepts 0 to 100 inclusive and defaults to 7; leading zeros are read as
        // decimal, while a sign, hex or an empty value is refused, and "%1" must appear in the
        // message exactly as typed.
        const OptionSpec count{QStringLiteral("count"), {}, QStringLiteral("N"), QStringLiteral("Wie oft.")};
        const ProgramOptions options(arguments, std::array<OptionSpec, 1>{count});
        // Without an exception the value must match and no problem may be expected; with one, it
        // must be a usage error with the expected description.
        try {
            QCOMPARE(qlonglong(readNumberOption(options, count, 0, 100, 7)), value);
            QCOMPARE(QString(), problem);
        } catch (const VelunkaError &error) {
            QCOMPARE(error.kind(), ErrorKind::Usage);
            QCOMPARE(error.description(), problem);
        }
    }

    void usageErrorTextPointsToTheHelp()
    {
        // The complaint for the panel program must equal the text the expected-texts helper builds
        // from the same description.
        QCOMPARE(usageErrorText(QStringLiteral("velunka"), Expected::unknownOption("-x"), QStringLiteral("alle Optionen")),
                 Expected::panelComplaint(Expected::unknownOption("-x")));
    }

    void helpLines()
    {
        const OptionSpec hold{QStringLiteral("hold"), {}, QStringLiteral("MS"), QStringLiteral("Haltezeit.")};
        const OptionSpec interval{QStringLiteral("interval"), {}, QStringLiteral("MS"), QStringLiteral("Abstand.")};
        const OptionSpec longHelp{QStringLiteral("log"), {}, QStringLiteral("DATEI"),
                                  QStringLiteral("Eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf "
                                                 "dreizehn vierzehn fünfzehn sechzehn siebzehn achtzehn")};
        // Each line is indented by two spaces and each label is followed by its text in one
        // column, one space after the longest label: "--interval MS" has 13 characters, so 2+13+1
        // puts the text at column 16, and long text wraps onto lines indented to that column.
        QCOMPARE(optionsHelp(QList<OptionSpec>{SharedOption::Help, hold, interval, longHelp}),
                 QStringLiteral("  -h, --help    Zeigt diese Hilfe.\n"
                                "  --hold MS     Haltezeit.\n"
                                "  --interval MS Abstand.\n"
                                "  --log DATEI   Eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf dreizehn vierzehn\n"
                                "                fünfzehn sechzehn siebzehn achtzehn\n"));
        // A label longer than the column moves every option's text, so that they stay aligned.
        const OptionSpec attempts{QStringLiteral("max-attempts"), {}, QStringLiteral("N"), QStringLiteral("Versuche.")};
        // Here "--max-attempts N" has 16 characters, so 2+16+1 moves every text to column 19.
        QCOMPARE(optionsHelp(QList<OptionSpec>{hold, attempts, longHelp}),
                 QStringLiteral("  --hold MS        Haltezeit.\n"
                                "  --max-attempts N Versuche.\n"
                                "  --log DATEI      Eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf dreizehn\n"
                                "                   vierzehn fünfzehn sechzehn siebzehn achtzehn\n"));
    }
};

// No QApplication is created, since none of these tests uses a widget.
QTEST_APPLESS_MAIN(ProgramOptionsTest)
#include "test_programoptions.moc"
