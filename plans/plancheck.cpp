/*
 * Turns a parsed plan document into a TestPlan and stops at the first fault through the document's
 * fail, which throws, so every check returns only when it has passed. PlanChecker walks the root
 * map, then each step in file order, then a step's expect map. checkKeys runs on each map before
 * its values are read, so an unknown or doubled key is reported before any fault in a value.
 * Channel and pulse names are checked against the board's tables, and the lists of allowed names
 * in the faults are built from those same tables.
 */
#include "plans/plancheck.h"

#include "boardactions/pulsecommands.h"
#include "plans/plandocument.h"
#include "plans/planvalues.h"
#include "protocol/channels.h"
#include "protocol/pioprotocol.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// The keys allowed at each level; the faults' "erlaubt sind" text lists them in this order.
const QStringList PlanKeys{QStringLiteral("name"), QStringLiteral("fixed_wait"), QStringLiteral("steps")};
const QStringList StepKeys{QStringLiteral("name"), QStringLiteral("send"), QStringLiteral("pulse"),
                           QStringLiteral("hold"), QStringLiteral("wait"), QStringLiteral("prompt"),
                           QStringLiteral("expect")};
const QStringList ExpectKeys{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                             QStringLiteral("set"), QStringLiteral("clear"), QStringLiteral("within")};
const QStringList PortValueKeys{QStringLiteral("value"), QStringLiteral("mask")};

QString listed(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

// The step keys that PlanActions names as actions, in its order; step() lets a step hold at most
// one of them.
QStringList actionKeys()
{
    QStringList keys;
    for (const auto &[action, key] : PlanActions)
        keys << QLatin1String(key);
    return keys;
}

// Every channel in the pulse table, named in the fault for an unknown pulse channel.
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
        // Takes each port's first and last channel in table order, so every port in Ports needs at
        // least one channel in the table: first() and last() need a non-empty list.
        ranges << QStringLiteral("%1 bis %2").arg(names.first(), names.last());
    }
    return listed(ranges);
}

const Channel *channelNamed(const QString &name)
{
    // An exact, case-sensitive match; the pointer returned points into channelTable itself.
    for (const Channel &channel : channelTable)
        if (name == QLatin1String(channel.name))
            return &channel;
    return nullptr;
}

// Keeps a reference to the document and a PlanValues built from it; plan() checks the whole tree
// again on each call.
class PlanChecker
{
public:
    explicit PlanChecker(const PlanDocument &document) : m_document(document), m_values(document) {}

    TestPlan plan() const
    {
        const PlanNode *root = m_document.root();
        // A missing root (a file of only blanks and comments) and an explicit null both count as
        // empty; a fault with no place is reported at 1:1.
        if (!root || root->isNull())
            fail(PlanPlace(), QStringLiteral("der Plan ist leer (erwartet sind name und steps)"));
        if (!root->isMap())
            fail(root->place, QStringLiteral("ein Plan ist eine Zuordnung mit den Schlüsseln %1").arg(listed(PlanKeys)));
        checkKeys(*root, PlanKeys);

        TestPlan plan;
        plan.file = m_document.file();
        // The default name is the file's base name: "plans/motor.test.yaml" gives "motor.test",
        // because completeBaseName drops only the last suffix.
        plan.name = QFileInfo(m_document.file()).completeBaseName();
        if (const PlanNode *name = root->value(QStringLiteral("name")))
            plan.name = m_values.name(*name, QStringLiteral("name"));
        if (const PlanNode *fixedWait = root->value(QStringLiteral("fixed_wait")))
            plan.fixedWait = m_values.yesOrNo(*fixedWait, QStringLiteral("fixed_wait"));
        const PlanNode *steps = root->value(QStringLiteral("steps"));
        if (!steps)
            fail(root->place, QStringLiteral("der Plan hat keine Schritte (steps fehlt)"));
        // An empty list is refused as well as a non-list, so a checked plan always has at least
        // one step.
        if (!steps->isSequence() || steps->items.empty())
            fail(steps->place, QStringLiteral("steps ist eine Liste von Schritten, mindestens einem (- send: [0, 0, 0])"));
        // Steps are numbered from 1 in file order; the number also gives an unnamed step its
        // default name.
        for (std::size_t k = 0; k < steps->items.size(); ++k)
            plan.steps << step(*steps->items[k], int(k) + 1);
        return plan;
    }

private:
    // Goes through the document so that every fault names the file; the call throws, so the code
    // after it runs only when the check passed.
    [[noreturn]] void fail(const PlanPlace &place, const QString &what) const { m_document.fail(place, what); }

    // Every key known, none twice.
    void checkKeys(const PlanNode &map, const QStringList &allowed) const
    {
        QStringList seen;
        for (const auto &[key, value] : map.entries) {
            const QString &name = key->text;
            // A key that is a list or a map has empty text and is refused as the unknown key "".
            if (!allowed.contains(name))
                fail(key->place, QStringLiteral("unbekannter Schlüssel \"%1\" (erlaubt sind %2)").arg(name, listed(allowed)));
            // A doubled key is refused at its second place; without this check, PlanNode::value
            // would quietly take the first one.
            if (seen.contains(name))
                fail(key->place, QStringLiteral("der Schlüssel \"%1\" steht zweimal da").arg(name));
            seen << name;
        }
    }

    PlanStep step(const PlanNode &node, int number) const
    {
        if (node.isNull())
            fail(m_document.entryPlace(node.place), QStringLiteral("ein leerer Schritt (erlaubt sind %1)").arg(listed(StepKeys)));
        if (!node.isMap())
            fail(node.place, QStringLiteral("ein Schritt ist eine Zuordnung (erlaubt sind %1)").arg(listed(StepKeys)));
        checkKeys(node, StepKeys);

        PlanStep step;
        step.number = number;
        // Stored 1-based, as a person reads it, because the parser counts lines from 0.
        step.line = node.place.line + 1;
        step.name = numberedStepName(number);
        if (const PlanNode *name = node.value(QStringLiteral("name")))
            step.name = m_values.name(*name, QStringLiteral("name"));

        const QStringList actions = actionKeys();
        QString action;
        // Goes through the keys in written order, so the fault names the first two actions met,
        // for example "send und wait".
        for (const auto &[key, value] : node.entries) {
            if (!actions.contains(key->text))
                continue;
            if (!action.isEmpty())
                fail(key->place, QStringLiteral("zwei Aktionen in einem Schritt: %1 und %2 (erlaubt ist eine von %3)")
                                     .arg(action, key->text, listed(actions)));
            action = key->text;
        }

        if (const PlanNode *send = node.value(QStringLiteral("send"))) {
            step.action = PlanStep::Action::Send;
            // Exactly one byte per port, in the order of Ports; k indexes both the list items and
            // step.data.
            if (!send->isSequence() || send->items.size() != PioProtocol::Ports.size())
                fail(send->place, QStringLiteral("send braucht die drei Datenbytes [B, C, D] (je 0 bis 255, %1)").arg(planNumberForms()));
            for (std::size_t k = 0; k < PioProtocol::Ports.size(); ++k)
                step.data[k] = m_values.byte(*send->items[k], QStringLiteral("das Datenbyte ") + QLatin1Char(PioProtocol::Ports[k]));
        }
        if (const PlanNode *pulse = node.value(QStringLiteral("pulse"))) {
            step.action = PlanStep::Action::Pulse;
            step.channel = pulse->text;
            if (!pulseCommandFor(step.channel))
                fail(pulse->place, QStringLiteral("unbekannter Kanal \"%1\" (erlaubt sind %2)").arg(step.channel, pulseChannelNames()));
        }
        // Pulse is read just before this, so step.action is already Pulse when the step has one; a
        // hold without a pulse is refused.
        if (const PlanNode *hold = node.value(QStringLiteral("hold"))) {
            if (step.action != PlanStep::Action::Pulse)
                fail(hold->place, QStringLiteral("hold gilt nur mit pulse (die Haltezeit des Pulses)"));
            // Bounded by PulseHold::MaxMs, while wait and within are bounded by
            // PlanLimits::MaxWaitMs.
            step.holdMs = m_values.milliseconds(*hold, PulseHold::MaxMs, QStringLiteral("Haltezeit"));
        }
        if (const PlanNode *wait = node.value(QStringLiteral("wait"))) {
            step.action = PlanStep::Action::Wait;
            step.waitMs = m_values.milliseconds(*wait, PlanLimits::MaxWaitMs, QStringLiteral("Wartezeit"));
        }
        if (const PlanNode *prompt = node.value(QStringLiteral("prompt"))) {
            step.action = PlanStep::Action::Prompt;
            step.promptText = m_values.promptText(*prompt, node.keyPlace(QStringLiteral("prompt")));
        }
        if (const PlanNode *expect = node.value(QStringLiteral("expect")))
            step.expect = expectation(*expect);
        // An expect on its own is a valid step, but a step with neither an action nor an expect is
        // refused; a name alone is not enough.
        if (step.action == PlanStep::Action::None && !step.expect)
            fail(node.place, QStringLiteral("ein Schritt ohne Aktion und ohne expect (erlaubt sind %1 und expect)").arg(listed(actions)));
        return step;
    }

    Expectation expectation(const PlanNode &node) const
    {
        if (!node.isMap())
            fail(node.place, QStringLiteral("expect ist eine Zuordnung (erlaubt sind %1)").arg(listed(ExpectKeys)));
        checkKeys(node, ExpectKeys);
        Expectation expectation;
        // Each check must agree with every one before it: a plan that can never pass is a
        // mistake in the plan.
        ExpectedPorts soFar;
        // Compares each new port, value and mask against everything recorded so far before
        // recording it. Faults therefore land on the later, contradicting entry, in written order.
        const auto add = [&](const PlanPlace &place, char port, std::uint8_t value, std::uint8_t mask, const QString &what) {
            if (!soFar.agrees(port, value, mask))
                fail(place, QStringLiteral("%1 widerspricht einer anderen Erwartung an %2").arg(what, QString(QLatin1Char(port))));
            soFar.add(port, value, mask);
        };

        for (const auto &[keyNode, value] : node.entries) {
            const QString &key = keyNode->text;
            // Any one-character key is a port: checkKeys has already let through only B, C or D
            // here, because set, clear and within are longer.
            if (key.size() == 1) {
                const char port = key.at(0).toLatin1();
                // The default mask 0xFF makes a plain byte expect the whole port exactly.
                Expectation::PortCheck check{port, 0, 0xFF};
                if (value->isMap()) {
                    checkKeys(*value, PortValueKeys);
                    const PlanNode *written = value->value(QStringLiteral("value"));
                    if (!written)
                        fail(value->place, QStringLiteral("value fehlt (erlaubt sind %1)").arg(listed(PortValueKeys)));
                    check.value = m_values.byte(*written, key);
                    if (const PlanNode *mask = value->value(QStringLiteral("mask")))
                        check.mask = m_values.byte(*mask, QStringLiteral("die Maske von ") + key);
                    // A value bit outside the mask could never be checked: value 0x03 with mask
                    // 0x01 is refused, while 0x01 with mask 0x03 passes.
                    if (check.value & ~check.mask)
                        fail(written->place, QStringLiteral("%1 hat Bits außerhalb der Maske %2").arg(planByteText(check.value), planByteText(check.mask)));
                } else {
                    check.value = m_values.byte(*value, key);
                }
                add(value->place, port, check.value, check.mask, key);
                expectation.ports << check;
            } else if (key == QLatin1String("set") || key == QLatin1String("clear")) {
                const bool set = key == QLatin1String("set");
                const PlanPlace listPlace = keyNode->place;
                const auto readChannel = [&](const PlanNode &item) {
                    const QString &name = item.text;
                    const Channel *channel = channelNamed(name);
                    // A node met before the list began came through an alias: the alias is the place.
                    if (!channel && item.place.pos < listPlace.pos) {
                        // Looks for the first alias after the set or clear key that stands for
                        // this node, so the fault points at the "*name" as written instead of at
                        // the far anchor.
                        if (const PlanAlias *alias = m_document.aliasOf(&item, listPlace))
                            fail(alias->place, QStringLiteral("der Verweis %1 steht für keinen Kanal (erlaubt sind %2)")
                                                   .arg(m_document.aliasText(*alias), channelRanges()));
                    }
                    if (!channel)
                        fail(item.place, QStringLiteral("unbekannter Kanal \"%1\" (erlaubt sind %2)").arg(name, channelRanges()));
                    // set expects the channel's bits high (value equal to the mask) and clear
                    // expects them low (value 0), each under the channel's own mask only, so the
                    // port's other bits stay unchecked.
                    add(item.place, channel->port, set ? channel->mask() : 0, channel->mask(), name);
                    expectation.channels << Expectation::ChannelCheck{channel, set};
                };
                if (value->isSequence()) {
                    for (const PlanNode *item : value->items)
                        readChannel(*item);
                } else if (value->isScalar()) {
                    readChannel(*value);
                } else {
                    // A null or map value ends up here.
                    fail(value->place, QStringLiteral("%1 ist eine Liste von Kanälen (%2)").arg(key, channelRanges()));
                }
            } else if (key == QLatin1String("within")) {
                // within only bounds the wait; it adds no check of its own to soFar.
                expectation.withinMs = m_values.milliseconds(*value, PlanLimits::MaxWaitMs, QStringLiteral("Zeit für within"));
            }
        }
        // A within with nothing to wait for is refused, as is an expect map with no keys at all.
        if (expectation.ports.isEmpty() && expectation.channels.isEmpty())
            fail(node.place, QStringLiteral("expect erwartet nichts (erlaubt sind B, C, D, set und clear, dazu within)"));
        return expectation;
    }

    const PlanDocument &m_document;
    const PlanValues m_values;
};

} // namespace

TestPlan checkedPlan(const PlanDocument &document)
{
    // The checker lives only for this one call.
    return PlanChecker(document).plan();
}
