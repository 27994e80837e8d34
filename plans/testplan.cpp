#include "plans/testplan.h"

#include "protocol/channels.h"
#include "link/linkerrors.h"
#include "protocol/pioprotocol.h"
#include "common/filekinds.h"
#include "errors/velunkaerror.h"
#include "errors/wholenumber.h"
#include "boardactions/pulsecommands.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <sstream>


namespace {

const QStringList PlanKeys{QStringLiteral("name"), QStringLiteral("fixed_wait"), QStringLiteral("steps")};
const QStringList StepKeys{QStringLiteral("name"), QStringLiteral("send"), QStringLiteral("pulse"),
                           QStringLiteral("hold"), QStringLiteral("wait"), QStringLiteral("prompt"),
                           QStringLiteral("expect")};
const QStringList ActionKeys{QStringLiteral("send"), QStringLiteral("pulse"), QStringLiteral("wait"), QStringLiteral("prompt")};
const QStringList ExpectKeys{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                             QStringLiteral("set"), QStringLiteral("clear"), QStringLiteral("within")};
const QStringList PortValueKeys{QStringLiteral("value"), QStringLiteral("mask")};

const QString NumberForms = QStringLiteral("dezimal, mit 0x hexadezimal oder mit 0b binär");

QString listed(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

QString pulseChannelNames()
{
    QStringList names;
    for (const PulseCommand &command : pulseTable)
        names << QString::fromLatin1(command.channel);
    return listed(names);
}

// "B0 bis B5, C0 bis C5, D2 bis D6", from the channel table.
QString channelRanges()
{
    QStringList ranges;
    for (const char port : PioProtocol::Ports) {
        QStringList names;
        for (const Channel &channel : channelTable)
            if (channel.port == port)
                names << QString::fromLatin1(channel.name);
        ranges << QStringLiteral("%1 bis %2").arg(names.first(), names.last());
    }
    return listed(ranges);
}

const Channel *channelNamed(const QString &name)
{
    for (const Channel &channel : channelTable)
        if (name == QLatin1String(channel.name))
            return &channel;
    return nullptr;
}

// Where things stand in the file as the parser met them, which the read nodes no longer say: each
// document's start, and each alias with the anchor it stands for (an aliased node carries its
// anchor's place). It refuses nesting deeper than a plan needs before the parser's own limit
// gives up without a place.
class PlanOutline : public YAML::EventHandler
{
public:
    static constexpr int MaxDepth = 64;

    struct Alias
    {
        YAML::Mark mark;
        YAML::anchor_t anchor;
    };

    // Each container opened raises TooDeep once the nesting goes deeper than MaxDepth.
    void OnDocumentStart(const YAML::Mark &mark) override { documents.push_back(mark); }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &, YAML::anchor_t anchor) override { anchored(YAML::Mark(), anchor); }
    void OnAlias(const YAML::Mark &mark, YAML::anchor_t anchor) override { aliases.push_back({mark, anchor}); }
    void OnScalar(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor, const std::string &) override
    {
        anchored(mark, anchor);
    }
    void OnSequenceStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        opened(mark, anchor);
    }
    void OnSequenceEnd() override { closed(); }
    void OnMapStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        opened(mark, anchor);
    }
    void OnMapEnd() override { closed(); }

    // The alias after `after` that stands for the node anchored at `anchorPlace`, if any.
    const Alias *aliasOf(const YAML::Mark &anchorPlace, const YAML::Mark &after) const
    {
        for (const Alias &alias : aliases) {
            const auto anchor = m_anchors.find(alias.anchor);
            if (alias.mark.pos > after.pos && anchor != m_anchors.end() && anchor->second.pos == anchorPlace.pos)
                return &alias;
        }
        return nullptr;
    }

    // Thrown from inside the parser, to end it at the first container too deep.
    struct TooDeep
    {
        YAML::Mark mark;
    };

    std::vector<YAML::Mark> documents;
    std::vector<Alias> aliases;

private:
    void anchored(const YAML::Mark &mark, YAML::anchor_t anchor)
    {
        if (anchor != YAML::NullAnchor)
            m_anchors[anchor] = mark;
    }
    // An unclosed "[" inside a flow list opens a map there as well: one level, as written.
    void opened(const YAML::Mark &mark, YAML::anchor_t anchor)
    {
        anchored(mark, anchor);
        const bool written = m_opened.empty() || m_opened.back().first != mark.pos;
        m_opened.emplace_back(mark.pos, written);
        if (written && ++m_depth > MaxDepth)
            throw TooDeep{mark};
    }
    void closed()
    {
        if (!m_opened.empty()) {
            if (m_opened.back().second)
                --m_depth;
            m_opened.pop_back();
        }
    }

    int m_depth = 0;
    std::vector<std::pair<int, bool>> m_opened; // where each open list or map began; counted?
    std::map<YAML::anchor_t, YAML::Mark> m_anchors;
};

// Reads one YAML document and raises every fault with its place in the file.
class PlanReader
{
public:
    explicit PlanReader(QString file) : m_file(std::move(file)) {}

    [[noreturn]] void fail(const YAML::Mark &mark, const QString &what) const
    {
        // A mark of a node made up by the reader (no place in the file) points at the start.
        const int line = mark.line >= 0 ? mark.line + 1 : 1;
        const int column = mark.column >= 0 ? mark.column + 1 : 1;
        throw usageError(QStringLiteral("%1:%2:%3: %4").arg(m_file).arg(line).arg(column).arg(what));
    }

    TestPlan read(const QByteArray &yaml)
    {
        m_text = yaml;
        YAML::Node root;
        try {
            std::istringstream in(yaml.toStdString());
            YAML::Parser parser(in);
            while (parser.HandleNextDocument(m_outline)) {
            }
            root = YAML::Load(yaml.toStdString());
        } catch (const PlanOutline::TooDeep &tooDeep) {
            fail(tooDeep.mark, QStringLiteral("zu tief verschachtelt (erlaubt sind %1 Ebenen aus Listen und Zuordnungen)")
                                   .arg(PlanOutline::MaxDepth));
        } catch (const YAML::ParserException &error) {
            fail(error.mark, QStringLiteral("kein gültiges YAML: %1").arg(QString::fromStdString(error.msg)));
        }
        // Nothing after the plan may go unread: a step there would never run.
        if (m_outline.documents.size() > 1)
            fail(m_outline.documents[1], QStringLiteral("ein zweites YAML-Dokument (ein Plan ist genau ein Dokument)"));
        if (!root || root.IsNull())
            fail(YAML::Mark(), QStringLiteral("der Plan ist leer (erwartet sind name und steps)"));
        if (!root.IsMap())
            fail(root.Mark(), QStringLiteral("ein Plan ist eine Zuordnung mit den Schlüsseln %1").arg(listed(PlanKeys)));
        checkKeys(root, PlanKeys);

        TestPlan plan;
        plan.file = m_file;
        plan.name = QFileInfo(m_file).completeBaseName();
        if (const YAML::Node name = root["name"])
            plan.name = text(name, QStringLiteral("name"));
        if (const YAML::Node fixedWait = root["fixed_wait"])
            plan.fixedWait = yesOrNo(fixedWait, QStringLiteral("fixed_wait"));
        const YAML::Node steps = root["steps"];
        if (!steps)
            fail(root.Mark(), QStringLiteral("der Plan hat keine Schritte (steps fehlt)"));
        if (!steps.IsSequence() || steps.size() == 0)
            fail(steps.Mark(), QStringLiteral("steps ist eine Liste von Schritten, mindestens einem (- send: [0, 0, 0])"));
        for (std::size_t k = 0; k < steps.size(); ++k)
            plan.steps << readStep(steps[k], int(k) + 1);
        return plan;
    }

private:
    // Every key known, none twice.
    void checkKeys(const YAML::Node &map, const QStringList &allowed) const
    {
        QStringList seen;
        for (auto it = map.begin(); it != map.end(); ++it) {
            const YAML::Node key = it->first;
            const QString name = key.IsScalar() ? QString::fromStdString(key.Scalar()) : QString();
            if (!allowed.contains(name))
                fail(key.Mark(), QStringLiteral("unbekannter Schlüssel \"%1\" (erlaubt sind %2)").arg(name, listed(allowed)));
            if (seen.contains(name))
                fail(key.Mark(), QStringLiteral("der Schlüssel \"%1\" steht zweimal da").arg(name));
            seen << name;
        }
    }

    // Where `key` of the map is written.
    static YAML::Mark keyPlace(const YAML::Node &map, const QString &key)
    {
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it->first.IsScalar() && QString::fromStdString(it->first.Scalar()) == key)
                return it->first.Mark();
        return map.Mark();
    }

    QString text(const YAML::Node &node, const QString &what) const
    {
        if (!node.IsScalar() || node.Scalar().empty())
            fail(node.Mark(), QStringLiteral("%1 ist ein Text").arg(what));
        return QString::fromStdString(node.Scalar());
    }

    // YAML's true or false, as YAML 1.2 writes them.
    bool yesOrNo(const YAML::Node &node, const QString &what) const
    {
        static const QStringList yes{QStringLiteral("true"), QStringLiteral("True"), QStringLiteral("TRUE")};
        static const QStringList no{QStringLiteral("false"), QStringLiteral("False"), QStringLiteral("FALSE")};
        const QString written = node.IsScalar() ? QString::fromStdString(node.Scalar()) : QString();
        if (!node.IsScalar() || !(yes.contains(written) || no.contains(written)))
            fail(node.Mark(), QStringLiteral("%1 ist true oder false").arg(what));
        return yes.contains(written);
    }

    // A whole number from `low` to `high`: decimal, 0x hex or 0b binary.
    long long number(const YAML::Node &node, long long low, long long high, const QString &complaint) const
    {
        const QString written = node.IsScalar() ? QString::fromStdString(node.Scalar()) : QString();
        const std::optional<long long> value = parseWholeNumber(written.trimmed(), {.hex = true, .binary = true});
        if (!value || *value < low || *value > high)
            fail(node.Mark(), complaint.arg(node.IsScalar() ? written : QStringLiteral("…")));
        return *value;
    }

    // One line of text for the operator: a terminal and a window's line show it as it is, so no
    // control character (a line break, a tab, an escape sequence) gets through.
    // A value left out ("prompt:" and nothing) is placed by the parser at whatever follows: its
    // place is then its key's.
    QString promptText(const YAML::Node &node, const YAML::Mark &key) const
    {
        if (!node.IsScalar() && !node.IsNull())
            fail(node.Mark(), QStringLiteral("prompt ist ein Text (\"Prüfling einlegen\"), keine Liste und keine Zuordnung"));
        const QString text = node.IsNull() ? QString() : QString::fromStdString(node.Scalar());
        if (text.trimmed().isEmpty())
            fail(node.IsNull() && node.Mark().pos > key.pos && node.Mark().line != key.line ? key : node.Mark(),
                 QStringLiteral("prompt ist leer (erwartet ist ein Text für den Prüfer)"));
        for (const QChar c : text)
            if (c.category() == QChar::Other_Control)
                fail(node.Mark(), QStringLiteral("prompt enthält das Steuerzeichen U+%1 (erlaubt ist eine Zeile ohne Steuerzeichen)")
                                      .arg(QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()));
        if (text.size() > PlanLimits::MaxPromptChars)
            fail(node.Mark(), QStringLiteral("prompt ist zu lang: %1 Zeichen (erlaubt sind höchstens %2)")
                                  .arg(text.size())
                                  .arg(PlanLimits::MaxPromptChars));
        return text;
    }

    int milliseconds(const YAML::Node &node, int high, const QString &what) const
    {
        return int(number(node, 0, high,
                          QStringLiteral("ungültige ") + what + QStringLiteral(" \"%1\" (erlaubt sind 0 bis ")
                              + QString::number(high) + QStringLiteral(" ms)")));
    }

    std::uint8_t byte(const YAML::Node &node, const QString &what) const
    {
        return std::uint8_t(number(node, 0, 255,
                                   QStringLiteral("ungültiger Wert \"%1\" für ") + what
                                       + QStringLiteral(" (erlaubt sind 0 bis 255, ") + NumberForms + u')'));
    }

    PlanStep readStep(const YAML::Node &node, int number)
    {
        if (node.IsNull())
            fail(entryPlace(node.Mark()), QStringLiteral("ein leerer Schritt (erlaubt sind %1)").arg(listed(StepKeys)));
        if (!node.IsMap())
            fail(node.Mark(), QStringLiteral("ein Schritt ist eine Zuordnung (erlaubt sind %1)").arg(listed(StepKeys)));
        checkKeys(node, StepKeys);

        PlanStep step;
        step.number = number;
        step.line = node.Mark().line + 1;
        step.name = QStringLiteral("Schritt %1").arg(number);
        if (const YAML::Node name = node["name"])
            step.name = text(name, QStringLiteral("name"));

        QString action;
        for (auto it = node.begin(); it != node.end(); ++it) {
            const QString key = QString::fromStdString(it->first.Scalar());
            if (!ActionKeys.contains(key))
                continue;
            if (!action.isEmpty())
                fail(it->first.Mark(), QStringLiteral("zwei Aktionen in einem Schritt: %1 und %2 (erlaubt ist eine von %3)")
                                           .arg(action, key, listed(ActionKeys)));
            action = key;
        }

        if (const YAML::Node send = node["send"]) {
            step.action = PlanStep::Action::Send;
            if (!send.IsSequence() || send.size() != PioProtocol::Ports.size())
                fail(send.Mark(), QStringLiteral("send braucht die drei Datenbytes [B, C, D] (je 0 bis 255, %1)").arg(NumberForms));
            for (std::size_t k = 0; k < PioProtocol::Ports.size(); ++k)
                step.data[k] = byte(send[k], QStringLiteral("das Datenbyte ") + QLatin1Char(PioProtocol::Ports[k]));
        }
        if (const YAML::Node pulse = node["pulse"]) {
            step.action = PlanStep::Action::Pulse;
            step.channel = pulse.IsScalar() ? QString::fromStdString(pulse.Scalar()) : QString();
            if (!pulseCommandFor(step.channel))
                fail(pulse.Mark(), QStringLiteral("unbekannter Kanal \"%1\" (erlaubt sind %2)").arg(step.channel, pulseChannelNames()));
        }
        if (const YAML::Node hold = node["hold"]) {
            if (step.action != PlanStep::Action::Pulse)
                fail(hold.Mark(), QStringLiteral("hold gilt nur mit pulse (die Haltezeit des Pulses)"));
            step.holdMs = milliseconds(hold, PulseHold::MaxMs, QStringLiteral("Haltezeit"));
        }
        if (const YAML::Node wait = node["wait"]) {
            step.action = PlanStep::Action::Wait;
            step.waitMs = milliseconds(wait, PlanLimits::MaxWaitMs, QStringLiteral("Wartezeit"));
        }
        if (const YAML::Node prompt = node["prompt"]) {
            step.action = PlanStep::Action::Prompt;
            step.promptText = promptText(prompt, keyPlace(node, QStringLiteral("prompt")));
        }
        if (const YAML::Node expect = node["expect"])
            step.expect = readExpectation(expect);
        if (step.action == PlanStep::Action::None && !step.expect)
            fail(node.Mark(), QStringLiteral("ein Schritt ohne Aktion und ohne expect (erlaubt sind %1 und expect)")
                                  .arg(listed(ActionKeys)));
        return step;
    }

    Expectation readExpectation(const YAML::Node &node)
    {
        if (!node.IsMap())
            fail(node.Mark(), QStringLiteral("expect ist eine Zuordnung (erlaubt sind %1)").arg(listed(ExpectKeys)));
        checkKeys(node, ExpectKeys);
        Expectation expectation;
        std::array<PortExpectation, 3> so_far{};
        // Each check must agree with every one before it: a plan that can never pass is a
        // mistake in the plan.
        const auto add = [&](const YAML::Mark &mark, char port, std::uint8_t value, std::uint8_t mask, const QString &what) {
            PortExpectation &known = so_far[std::size_t(PioProtocol::portIndex(port))];
            const std::uint8_t both = known.mask & mask;
            if ((known.value & both) != (value & both))
                fail(mark, QStringLiteral("%1 widerspricht einer anderen Erwartung an %2").arg(what, QString(QLatin1Char(port))));
            known.value = std::uint8_t((known.value & ~mask) | (value & mask));
            known.mask |= mask;
        };

        for (auto it = node.begin(); it != node.end(); ++it) {
            const QString key = QString::fromStdString(it->first.Scalar());
            const YAML::Node value = it->second;
            if (key.size() == 1) {
                const char port = key.at(0).toLatin1();
                Expectation::PortCheck check{port, 0, 0xFF};
                if (value.IsMap()) {
                    checkKeys(value, PortValueKeys);
                    if (!value["value"])
                        fail(value.Mark(), QStringLiteral("value fehlt (erlaubt sind %1)").arg(listed(PortValueKeys)));
                    check.value = byte(value["value"], key);
                    if (const YAML::Node mask = value["mask"])
                        check.mask = byte(mask, QStringLiteral("die Maske von ") + key);
                    if (check.value & ~check.mask)
                        fail(value["value"].Mark(), QStringLiteral("%1 hat Bits außerhalb der Maske %2").arg(planByteText(check.value), planByteText(check.mask)));
                } else {
                    check.value = byte(value, key);
                }
                add(value.Mark(), port, check.value, check.mask, key);
                expectation.ports << check;
            } else if (key == QLatin1String("set") || key == QLatin1String("clear")) {
                const bool set = key == QLatin1String("set");
                const YAML::Mark listPlace = it->first.Mark();
                const auto readChannel = [&](const YAML::Node &item) {
                    const QString name = item.IsScalar() ? QString::fromStdString(item.Scalar()) : QString();
                    const Channel *channel = channelNamed(name);
                    // A node met before the list began came through an alias: the alias is the place.
                    if (!channel && item.Mark().pos < listPlace.pos) {
                        if (const PlanOutline::Alias *alias = m_outline.aliasOf(item.Mark(), listPlace))
                            fail(alias->mark, QStringLiteral("der Verweis %1 steht für keinen Kanal (erlaubt sind %2)")
                                                  .arg(aliasText(alias->mark), channelRanges()));
                    }
                    if (!channel)
                        fail(item.Mark(), QStringLiteral("unbekannter Kanal \"%1\" (erlaubt sind %2)").arg(name, channelRanges()));
                    add(item.Mark(), channel->port, set ? channel->mask() : 0, channel->mask(), name);
                    expectation.channels << Expectation::ChannelCheck{name, set};
                };
                if (value.IsSequence()) {
                    for (std::size_t k = 0; k < value.size(); ++k)
                        readChannel(value[k]);
                } else if (value.IsScalar()) {
                    readChannel(value);
                } else {
                    fail(value.Mark(), QStringLiteral("%1 ist eine Liste von Kanälen (%2)").arg(key, channelRanges()));
                }
            } else if (key == QLatin1String("within")) {
                expectation.withinMs = milliseconds(value, PlanLimits::MaxWaitMs, QStringLiteral("Zeit für within"));
            }
        }
        if (expectation.ports.isEmpty() && expectation.channels.isEmpty())
            fail(node.Mark(), QStringLiteral("expect erwartet nichts (erlaubt sind B, C, D, set und clear, dazu within)"));
        return expectation;
    }

    // The lines of the file, as the parser counts them.
    QList<QByteArray> lines() const { return m_text.split('\n'); }

    // An entry left empty ("-" and nothing) is placed by the parser at whatever follows it: its
    // place is its own dash, the last thing written before that.
    YAML::Mark entryPlace(const YAML::Mark &after) const
    {
        const QList<QByteArray> all = lines();
        for (int line = std::min<int>(after.line, int(all.size()) - 1); line >= 0; --line) {
            QByteArray text = all.at(line);
            if (line == after.line)
                text = text.left(after.column);
            // What follows a "#" at the start or after a blank is a comment.
            for (qsizetype k = 0; k < text.size(); ++k) {
                if (text.at(k) == '#' && (k == 0 || text.at(k - 1) == ' ' || text.at(k - 1) == '\t')) {
                    text.truncate(k);
                    break;
                }
            }
            const QByteArray written = text.trimmed();
            if (written.isEmpty())
                continue;
            if (!written.endsWith('-'))
                break;
            YAML::Mark place;
            place.line = line;
            place.column = int(text.lastIndexOf('-'));
            return place;
        }
        return after;
    }

    // "*name", as written at the alias.
    QString aliasText(const YAML::Mark &mark) const
    {
        const QList<QByteArray> all = lines();
        if (mark.line < 0 || mark.line >= all.size())
            return QStringLiteral("*");
        const QByteArray rest = all.at(mark.line).mid(mark.column);
        qsizetype end = 1;
        while (end < rest.size() && !QByteArrayView(" \t,[]{}#\r").contains(rest.at(end)))
            ++end;
        return QString::fromUtf8(rest.left(end));
    }

    QString m_file;
    QByteArray m_text;
    PlanOutline m_outline;
};

} // namespace

QString planByteText(std::uint8_t value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString Mismatch::text() const
{
    return QStringLiteral("%1 erwartet %2, gelesen %3").arg(subject, expected, read);
}

std::array<PortExpectation, 3> Expectation::combined() const
{
    std::array<PortExpectation, 3> ports{};
    const auto add = [&ports](char port, std::uint8_t value, std::uint8_t mask) {
        PortExpectation &known = ports[std::size_t(PioProtocol::portIndex(port))];
        known.value = std::uint8_t((known.value & ~mask) | (value & mask));
        known.mask |= mask;
    };
    for (const PortCheck &check : this->ports)
        add(check.port, check.value, check.mask);
    for (const ChannelCheck &check : channels) {
        const Channel *channel = channelNamed(check.channel);
        add(channel->port, check.set ? channel->mask() : 0, channel->mask());
    }
    return ports;
}

bool Expectation::isMetBy(std::uint8_t b, std::uint8_t c, std::uint8_t d) const
{
    const std::array<std::uint8_t, 3> read{b, c, d};
    const std::array<PortExpectation, 3> expected = combined();
    for (std::size_t k = 0; k < read.size(); ++k)
        if ((read[k] & expected[k].mask) != (expected[k].value & expected[k].mask))
            return false;
    return true;
}

QList<Mismatch> Expectation::mismatches(std::uint8_t b, std::uint8_t c, std::uint8_t d) const
{
    const std::array<std::uint8_t, 3> read{b, c, d};
    QList<Mismatch> found;
    for (const PortCheck &check : ports) {
        const std::uint8_t got = read[std::size_t(PioProtocol::portIndex(check.port))];
        if ((got & check.mask) == (check.value & check.mask))
            continue;
        const QString port(QLatin1Char(check.port));
        if (check.mask == 0xFF)
            found << Mismatch{port, planByteText(check.value), planByteText(got)};
        else
            found << Mismatch{port, QStringLiteral("%1 (Maske %2)").arg(planByteText(check.value), planByteText(check.mask)),
                              QStringLiteral("%1 (Maske %2: %3)").arg(planByteText(got), planByteText(check.mask), planByteText(got & check.mask))};
    }
    for (const ChannelCheck &check : channels) {
        const Channel *channel = channelNamed(check.channel);
        const bool isSet = read[std::size_t(PioProtocol::portIndex(channel->port))] & channel->mask();
        if (isSet != check.set)
            found << Mismatch{check.channel, check.set ? QStringLiteral("1") : QStringLiteral("0"),
                              isSet ? QStringLiteral("1") : QStringLiteral("0")};
    }
    return found;
}

QString Expectation::summary() const
{
    QStringList parts;
    for (const PortCheck &check : ports)
        parts << (check.mask == 0xFF ? QStringLiteral("%1=%2").arg(QString(QLatin1Char(check.port)), planByteText(check.value))
                                     : QStringLiteral("%1=%2 (Maske %3)").arg(QString(QLatin1Char(check.port)), planByteText(check.value), planByteText(check.mask)));
    for (const ChannelCheck &check : channels)
        parts << QStringLiteral("%1=%2").arg(check.channel, check.set ? QStringLiteral("1") : QStringLiteral("0"));
    return parts.join(QStringLiteral(", "));
}

QString stepTitle(int number, const QString &name)
{
    const QString numbered = QStringLiteral("Schritt %1").arg(number);
    return name == numbered || name.isEmpty() ? numbered : QStringLiteral("%1: %2").arg(numbered, name);
}

QString PlanStep::title() const
{
    return stepTitle(number, name);
}

QString PlanStep::actionName() const
{
    switch (action) {
    case Action::Send:
        return QStringLiteral("send");
    case Action::Pulse:
        return QStringLiteral("pulse");
    case Action::Wait:
        return QStringLiteral("wait");
    case Action::Prompt:
        return QStringLiteral("prompt");
    case Action::None:
        break;
    }
    return QStringLiteral("expect");
}

const PlanStep *TestPlan::firstPrompt() const
{
    for (const PlanStep &step : steps)
        if (step.action == PlanStep::Action::Prompt)
            return &step;
    return nullptr;
}

TestPlan parseTestPlan(const QByteArray &yaml, const QString &file)
{
    TestPlan plan = PlanReader(file).read(yaml);
    plan.contentHash = QString::fromLatin1(QCryptographicHash::hash(yaml, QCryptographicHash::Sha256).toHex());
    return plan;
}

namespace {

VelunkaError unreadable(const QString &file, const QString &why)
{
    return usageError(QStringLiteral("%1: der Plan kann nicht gelesen werden: %2").arg(file, why));
}

VelunkaError tooLarge(const QString &file, qint64 size)
{
    return usageError(QStringLiteral("%1: der Plan ist zu groß: %2 Bytes (erlaubt sind höchstens %3 Bytes, 1 MiB)")
                          .arg(file)
                          .arg(size)
                          .arg(PlanLimits::MaxFileBytes));
}

// What a path that is no regular file is, in words.
QString notAFile(const QString &file)
{
    if (const std::optional<NotAFile> kind = notAFileAt(file))
        return QStringLiteral("das ist %1").arg(notAFileWords(*kind));
    return QStringLiteral("das ist keine gewöhnliche Datei");
}

} // namespace

TestPlan readTestPlan(const QString &file)
{
    const QFileInfo info(file);
    if (info.exists()) {
        if (info.isDir())
            throw unreadable(file, QStringLiteral("das ist ein Ordner, keine Datei"));
        if (!info.isFile())
            throw unreadable(file, notAFile(file));
        if (info.size() > PlanLimits::MaxFileBytes)
            throw tooLarge(file, info.size());
    }
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw unreadable(file, input.errorString());
    // A file that grew since it was looked at is still read no further than the limit.
    const QByteArray yaml = input.read(PlanLimits::MaxFileBytes + 1);
    if (yaml.size() > PlanLimits::MaxFileBytes)
        throw tooLarge(file, std::max<qint64>(input.size(), yaml.size()));
    return parseTestPlan(yaml, file);
}
