// A test plan for velunka-cli test: what to set on the board, step by step, and what its inputs
// must then show, read from YAML and checked whole before anything reaches the board. A fault in
// the plan is raised as a usage error whose text names the file, the line and the column.
#pragma once

#include "errors/velunkaerror.h"
#include "session/boardsession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace PlanLimits {
inline constexpr int MaxWaitMs = 600000; // for wait and within
inline constexpr qint64 MaxFileBytes = 1024 * 1024; // a plan is a few lines; more is no plan
// A prompt is one line the operator reads at a glance, on a terminal or in the station's window.
inline constexpr int MaxPromptChars = 200;
}

// What the inputs of one port must show: the bits of `mask` must equal those of `value`. Every
// `B`, `C`, `D`, `set` and `clear` of a step ends up here, port by port.
struct PortExpectation
{
    std::uint8_t value = 0;
    std::uint8_t mask = 0; // 0: nothing expected of this port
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
        QString channel;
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

// "Schritt 3: Puls D3", or "Schritt 3" for a step whose name is that or empty.
QString stepTitle(int number, const QString &name);

struct PlanStep
{
    enum class Action { None, Send, Pulse, Wait, Prompt };

    int number = 0; // from 1
    QString name;   // as written, or "Schritt N"
    Action action = Action::None;
    std::array<std::uint8_t, 3> data{}; // send: B, C, D
    QString channel;                    // pulse
    int holdMs = PulseHold::DefaultMs;
    int waitMs = 0;
    QString promptText; // prompt: what the operator is asked to do before the run goes on
    std::optional<Expectation> expect;
    int line = 0; // where the step starts in the file

    // "Schritt 3: Puls D3", or "Schritt 3" for a step without a name of its own: unique in a plan.
    QString title() const;
    // What the step does, by the plan's own key: "send", "pulse", "wait", "prompt", or "expect"
    // for a step that only reads.
    QString actionName() const;
};

struct TestPlan
{
    QString name;
    bool fixedWait = false; // fixed_wait: each reply read once, the reply wait after its request
    QString file;
    QString contentHash; // SHA-256 of the file's bytes, hex: the same plan on every station
    QList<PlanStep> steps;

    // The first step that asks the operator, for a program that has no one to ask; nullptr when
    // no step does.
    const PlanStep *firstPrompt() const;
};

// The plan in `yaml`, read as the file `file` (for the messages). Raises a usage error
// "file:line:column: what is wrong (what is allowed)".
TestPlan parseTestPlan(const QByteArray &yaml, const QString &file);
// Reads the file, then as parseTestPlan. The file must be a regular file of at most 1 MiB, which
// is looked at before it is opened: a FIFO or a device is refused, never opened.
TestPlan readTestPlan(const QString &file);
