// The values a test plan's keys take, each read from its node with the fault it raises at the
// node's place: a text, true or false, a whole number (decimal, 0x hex or 0b binary) as a byte or
// as milliseconds, and a prompt's one line for the operator.
#pragma once

#include "plans/plandocument.h"

#include <QString>
#include <cstdint>

namespace PlanLimits {
inline constexpr int MaxWaitMs = 600000; // for wait and within
// A prompt is one line the operator reads at a glance, on a terminal or in the station's window.
inline constexpr int MaxPromptChars = 200;
}

// "dezimal, mit 0x hexadezimal oder mit 0b binär": how a plan may write a number.
QString planNumberForms();

class PlanValues
{
public:
    explicit PlanValues(const PlanDocument &document) : m_document(document) {}

    // A text of at least one character; `what` names it in the fault.
    QString text(const PlanNode &node, const QString &what) const;
    // YAML's true or false, as YAML 1.2 writes them.
    bool yesOrNo(const PlanNode &node, const QString &what) const;
    // 0 to 255; `what` names the byte in the fault ("das Datenbyte C").
    std::uint8_t byte(const PlanNode &node, const QString &what) const;
    // 0 to `high`; `what` names the time in the fault ("Wartezeit").
    int milliseconds(const PlanNode &node, int high, const QString &what) const;
    // A plan's or a step's name: a text on one line, as the results keep and show it.
    QString name(const PlanNode &node, const QString &what) const;
    // One line of text for the operator. `key` is where the prompt's key stands.
    QString promptText(const PlanNode &node, const PlanPlace &key) const;

private:
    void requireOneLine(const PlanNode &node, const QString &what) const;
    long long number(const PlanNode &node, long long low, long long high, const QString &complaint) const;

    const PlanDocument &m_document;
};
