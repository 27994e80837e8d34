// A test plan for velunka-cli test: what to set on the board, step by step, and what its inputs
// must then show, read from YAML and checked whole before anything reaches the board. A fault in
// the plan is raised as a usage error whose text names the file, the line and the column.
#pragma once

#include "errors/velunkaerror.h"
#include "plans/expectation.h"
#include "plans/steptexts.h"
#include "session/boardsession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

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

// Each action a step may take and the key a plan writes it with, in the order the plan's
// messages list them.
inline constexpr std::array<std::pair<PlanStep::Action, const char *>, 4> PlanActions{{
    {PlanStep::Action::Send, "send"},
    {PlanStep::Action::Pulse, "pulse"},
    {PlanStep::Action::Wait, "wait"},
    {PlanStep::Action::Prompt, "prompt"},
}};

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

// The plan in `yaml`, read as the file `file` (for the messages): its document read once
// (plans/plandocument.h), then checked whole (plans/plancheck.h). Raises a usage error
// "file:line:column: what is wrong (what is allowed)".
TestPlan parseTestPlan(const QByteArray &yaml, const QString &file);
// Reads the file within its limits (plans/planfile.h), then as parseTestPlan.
TestPlan readTestPlan(const QString &file);
