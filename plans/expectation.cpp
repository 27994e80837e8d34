/*
 * Judges a B, C and D reading against a step's checks. ExpectedPorts folds the checks together
 * port by port, and combined and isMetBy use that union. mismatches and summary go back to the
 * checks as written, so the report follows the plan.
 */
#include "plans/expectation.h"

#include "protocol/pioprotocol.h"

#include <QStringList>

namespace {

QString bitText(bool set)
{
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Only bits that both masks cover are compared: known 0x01/0x03 against 0x04/0x06 shares bit 1
// only, which is 0 in both, so they agree.
bool ExpectedPorts::agrees(char port, std::uint8_t value, std::uint8_t mask) const
{
    const PortExpectation &known = m_ports[std::size_t(PioProtocol::portIndex(port))];
    const std::uint8_t both = known.mask & mask;
    return (known.value & both) == (value & both);
}

void ExpectedPorts::add(char port, std::uint8_t value, std::uint8_t mask)
{
    PortExpectation &known = m_ports[std::size_t(PioProtocol::portIndex(port))];
    // Bits under the new mask take the new value and the others keep theirs: known 0x21/0x0F plus
    // 0x00/0x03 gives 0x20/0x0F.
    known.value = std::uint8_t((known.value & ~mask) | (value & mask));
    known.mask |= mask;
}

QString planByteText(std::uint8_t value)
{
    // Two upper-case hex digits, zero-padded: 5 gives 0x05, 0xab gives 0xAB; the prefix is added
    // after toUpper and stays lower case.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString Mismatch::text() const
{
    return QStringLiteral("%1 erwartet %2, gelesen %3").arg(subject, expected, read);
}

std::array<PortExpectation, 3> Expectation::combined() const
{
    ExpectedPorts expected;
    for (const PortCheck &check : ports)
        expected.add(check.port, check.value, check.mask);
    // A channel check becomes a one-bit port check, its bit set or clear as asked.
    for (const ChannelCheck &check : channels)
        expected.add(check.channel->port, check.set ? check.channel->mask() : 0, check.channel->mask());
    return expected.ports();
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
        // Each check is judged on its own, not through combined, so every failing check gets its
        // own entry.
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
        // Any bit under the channel's mask counts as set.
        const bool isSet = read[std::size_t(PioProtocol::portIndex(check.channel->port))] & check.channel->mask();
        if (isSet != check.set)
            found << Mismatch{QLatin1String(check.channel->name), bitText(check.set), bitText(isSet)};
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
        parts << QStringLiteral("%1=%2").arg(QLatin1String(check.channel->name), bitText(check.set));
    return parts.join(QStringLiteral(", "));
}
