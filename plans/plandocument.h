// A test plan's YAML, read once: the parser's events build the plan's own tree of nodes, each
// with the place where the parser met it, and every alias is kept with its own place beside the
// node it stands for (an aliased node has only its anchor's). The limits of a plan's document are
// checked on the same pass, before a node is looked at: nesting no deeper than MaxDepth (the
// parser's own limit lies far deeper and gives up without a place), and one document only (a
// step after "---" would never run). What is no YAML or over a limit is raised as a fault
// "file:line:column: what is wrong"; what the nodes mean is the plan check's (plans/plancheck.h).
#pragma once

#include "errors/velunkaerror.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <utility>
#include <vector>

namespace PlanLimits {
inline constexpr int MaxDepth = 64; // lists and maps within one another, the plan itself the first
}

// Where something stands in the file, counted from 0 as the parser counts; -1 for no place.
struct PlanPlace
{
    int pos = -1; // the byte
    int line = -1;
    int column = -1;
};

// "file:line:column: what", a usage error; a fault without a place is at the file's start.
VelunkaError planFault(const QString &file, const PlanPlace &place, const QString &what);

struct PlanNode
{
    enum class Kind { Null, Scalar, Sequence, Map };

    Kind kind = Kind::Null;
    PlanPlace place;
    QString text; // a scalar's; empty for the other kinds
    std::vector<const PlanNode *> items; // a list's, in order
    std::vector<std::pair<const PlanNode *, const PlanNode *>> entries; // a map's keys and values, a key twice as often as written

    bool isNull() const { return kind == Kind::Null; }
    bool isScalar() const { return kind == Kind::Scalar; }
    bool isSequence() const { return kind == Kind::Sequence; }
    bool isMap() const { return kind == Kind::Map; }
    // The value of the first key that is the text `key`; nullptr when none is.
    const PlanNode *value(const QString &key) const;
    // Where that key stands; the map's own place when there is none.
    PlanPlace keyPlace(const QString &key) const;
};

// An alias ("*name") where it stands, and the node it stands for.
struct PlanAlias
{
    PlanPlace place;
    const PlanNode *node;
};

class PlanDocument
{
public:
    // Reads `yaml`, the bytes of the plan file `file` (named in the faults it raises).
    PlanDocument(const QByteArray &yaml, const QString &file);
    PlanDocument(const PlanDocument &) = delete;
    PlanDocument &operator=(const PlanDocument &) = delete;

    const QString &file() const { return m_file; }
    // The document's node; nullptr for a file of nothing but blanks and comments.
    const PlanNode *root() const { return m_root; }

    [[noreturn]] void fail(const PlanPlace &place, const QString &what) const;

    // The first alias after `after` that stands for `node`; nullptr when none does.
    const PlanAlias *aliasOf(const PlanNode *node, const PlanPlace &after) const;
    // "*name", as written at the alias.
    QString aliasText(const PlanAlias &alias) const;
    // An entry left empty ("-" and nothing) is placed by the parser at whatever follows it, here
    // `after`: its place is its own dash, the last thing written before that.
    PlanPlace entryPlace(const PlanPlace &after) const;

private:
    QString m_file;
    QByteArray m_text;
    std::deque<PlanNode> m_nodes; // every node of the file; the trees point into it
    std::vector<PlanAlias> m_aliases;
    const PlanNode *m_root = nullptr;
};
