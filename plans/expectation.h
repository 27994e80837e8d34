// What a step of a test plan expects of the board's inputs, and how a reading of them is judged:
// whether it meets the expectation, each check it fails in words for the report, and the
// expectation itself in words. A plan's check builds it (plans/plancheck.h); a plan's run judges
// each reading by it.
#pragma once

#include "protocol/channels.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// What the inputs of one port must show: the bits of `mask` must equal those of `value`. Every
// `B`, `C`, `D`, `set` and `clear` of a step ends up here, port by port.
struct PortExpectation
{
    std::uint8_t value = 0;
    std::uint8_t mask = 0; // 0: nothing expected of this port
};

// B, C and D as the checks of an expectation add up, one check after another.
class ExpectedPorts
{
public:
    // Whether the check agrees with every one added before: none expects other values of the
    // bits they share.
    bool agrees(char port, std::uint8_t value, std::uint8_t mask) const;
    void add(char port, std::uint8_t value, std::uint8_t mask);
    const std::array<PortExpectation, 3> &ports() const { return m_ports; }

private:
    std::array<PortExpectation, 3> m_ports{};
};

// "0x21": how a plan's messages and its reports write a byte.
QString planByteText(std::uint8_t value);

// One thing a reading did not show as expected, for the report: "C0", "erwartet 1", "gelesen 0".
struct Mismatch
{
    QString subject;  // a port ("C") or a channel ("C0")
    QString expected; // "0x01 (Maske 0x03)", "1"
    QString read;     // "0x00", "0"

    QString text() const;
};

struct Expectation
{
    // What was written in the plan, kept for the report's words.
    struct PortCheck
    {
        char port;
        std::uint8_t value;
        std::uint8_t mask;
    };
    struct ChannelCheck
    {
        const Channel *channel; // an entry of channelTable
        bool set;
    };
    QList<PortCheck> ports;
    QList<ChannelCheck> channels;
    std::optional<int> withinMs; // none: one reading decides

    // B, C and D combined.
    std::array<PortExpectation, 3> combined() const;
    bool isMetBy(std::uint8_t b, std::uint8_t c, std::uint8_t d) const;
    // Each check the inputs fail, in the order of the plan; none when they match.
    QList<Mismatch> mismatches(std::uint8_t b, std::uint8_t c, std::uint8_t d) const;
    // "B=0x21, C0=1, C1=0": what the step expects, for the report.
    QString summary() const;
};
