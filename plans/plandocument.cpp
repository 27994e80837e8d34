#include "plans/plandocument.h"

#include <QList>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

PlanPlace placeOf(const YAML::Mark &mark)
{
    return {mark.pos, mark.line, mark.column};
}

// Builds each document's nodes from the parser's events, as the parser meets them, and ends the
// reading at the first list or map that nests too deep and at a document that begins where the
// one before it began.
class DocumentBuilder : public YAML::EventHandler
{
public:
    // Thrown from inside the parser, to end it at the first container too deep.
    struct TooDeep
    {
        PlanPlace place;
    };
    // Thrown from inside the parser where it stands still: it takes a "," before any document for
    // the start of one empty document after another, without end.
    struct StandsStill
    {
        PlanPlace place;
    };

    DocumentBuilder(std::deque<PlanNode> &nodes, std::vector<PlanAlias> &aliases) : m_nodes(nodes), m_aliases(aliases) {}

    std::vector<PlanPlace> documents;     // where each begins
    std::vector<const PlanNode *> roots; // each one's node

    void OnDocumentStart(const YAML::Mark &mark) override
    {
        if (!documents.empty() && documents.back().pos == mark.pos)
            throw StandsStill{placeOf(mark)};
        documents.push_back(placeOf(mark));
        roots.push_back(nullptr);
        m_anchors.clear();
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &mark, YAML::anchor_t anchor) override { placed(made(PlanNode::Kind::Null, mark), anchor); }
    void OnAlias(const YAML::Mark &mark, YAML::anchor_t anchor) override
    {
        // The parser refuses an alias of no anchor before it gets here.
        const auto anchored = m_anchors.find(anchor);
        const PlanNode *node = anchored != m_anchors.end() ? anchored->second : &made(PlanNode::Kind::Null, mark);
        m_aliases.push_back({placeOf(mark), node});
        attached(node);
    }
    void OnScalar(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor, const std::string &value) override
    {
        PlanNode &node = made(PlanNode::Kind::Scalar, mark);
        node.text = QString::fromStdString(value);
        placed(node, anchor);
    }
    void OnSequenceStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        opened(made(PlanNode::Kind::Sequence, mark), anchor);
    }
    void OnSequenceEnd() override { closed(); }
    void OnMapStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        opened(made(PlanNode::Kind::Map, mark), anchor);
    }
    void OnMapEnd() override { closed(); }

private:
    // A list or map being filled.
    struct Open
    {
        PlanNode *node;
        bool counted;                      // a level of its own, as written
        const PlanNode *key = nullptr;     // a map's key that waits for its value
    };

    PlanNode &made(PlanNode::Kind kind, const YAML::Mark &mark)
    {
        PlanNode &node = m_nodes.emplace_back();
        node.kind = kind;
        node.place = placeOf(mark);
        return node;
    }
    void anchored(const PlanNode &node, YAML::anchor_t anchor)
    {
        if (anchor != YAML::NullAnchor)
            m_anchors[anchor] = &node;
    }
    void placed(const PlanNode &node, YAML::anchor_t anchor)
    {
        anchored(node, anchor);
        attached(&node);
    }
    // Into the list or map that is open, or the document's node.
    void attached(const PlanNode *node)
    {
        if (m_open.empty()) {
            if (!roots.empty() && !roots.back())
                roots.back() = node;
            return;
        }
        Open &open = m_open.back();
        if (open.node->isSequence()) {
            open.node->items.push_back(node);
        } else if (!open.key) {
            open.key = node;
        } else {
            open.node->entries.emplace_back(open.key, node);
            open.key = nullptr;
        }
    }
    // An unclosed "[" inside a flow list opens a map there as well: one level, as written.
    void opened(PlanNode &node, YAML::anchor_t anchor)
    {
        placed(node, anchor);
        const bool written = m_open.empty() || m_open.back().node->place.pos != node.place.pos;
        m_open.push_back({&node, written});
        if (written && ++m_depth > PlanLimits::MaxDepth)
            throw TooDeep{node.place};
    }
    void closed()
    {
        if (m_open.empty())
            return;
        if (m_open.back().counted)
            --m_depth;
        m_open.pop_back();
    }

    std::deque<PlanNode> &m_nodes;
    std::vector<PlanAlias> &m_aliases;
    std::vector<Open> m_open;
    int m_depth = 0;
    std::map<YAML::anchor_t, const PlanNode *> m_anchors; // the document's
};

} // namespace

VelunkaError planFault(const QString &file, const PlanPlace &place, const QString &what)
{
    const int line = place.line >= 0 ? place.line + 1 : 1;
    const int column = place.column >= 0 ? place.column + 1 : 1;
    return usageError(QStringLiteral("%1:%2:%3: %4").arg(file).arg(line).arg(column).arg(what));
}

const PlanNode *PlanNode::value(const QString &key) const
{
    for (const auto &[name, value] : entries)
        if (name->isScalar() && name->text == key)
            return value;
    return nullptr;
}

PlanPlace PlanNode::keyPlace(const QString &key) const
{
    for (const auto &entry : entries)
        if (entry.first->isScalar() && entry.first->text == key)
            return entry.first->place;
    return place;
}

PlanDocument::PlanDocument(const QByteArray &yaml, const QString &file) : m_file(file), m_text(yaml)
{
    DocumentBuilder builder(m_nodes, m_aliases);
    try {
        std::istringstream in(yaml.toStdString());
        YAML::Parser parser(in);
        // To the file's end: what is no YAML after the first document is still a fault of the file.
        while (parser.HandleNextDocument(builder)) {
        }
    } catch (const DocumentBuilder::TooDeep &tooDeep) {
        fail(tooDeep.place, QStringLiteral("zu tief verschachtelt (erlaubt sind %1 Ebenen aus Listen und Zuordnungen)")
                                .arg(PlanLimits::MaxDepth));
    } catch (const DocumentBuilder::StandsStill &still) {
        fail(still.place, QStringLiteral("kein gültiges YAML: ab hier nicht lesbar"));
    } catch (const YAML::ParserException &error) {
        fail(placeOf(error.mark), QStringLiteral("kein gültiges YAML: %1").arg(QString::fromStdString(error.msg)));
    }
    // Nothing after the plan may go unread: a step there would never run.
    if (builder.documents.size() > 1)
        fail(builder.documents[1], QStringLiteral("ein zweites YAML-Dokument (ein Plan ist genau ein Dokument)"));
    if (!builder.roots.empty())
        m_root = builder.roots.front();
}

void PlanDocument::fail(const PlanPlace &place, const QString &what) const
{
    throw planFault(m_file, place, what);
}

const PlanAlias *PlanDocument::aliasOf(const PlanNode *node, const PlanPlace &after) const
{
    for (const PlanAlias &alias : m_aliases)
        if (alias.place.pos > after.pos && alias.node == node)
            return &alias;
    return nullptr;
}

QString PlanDocument::aliasText(const PlanAlias &alias) const
{
    const QList<QByteArray> lines = m_text.split('\n');
    if (alias.place.line < 0 || alias.place.line >= lines.size())
        return QStringLiteral("*");
    const QByteArray rest = lines.at(alias.place.line).mid(alias.place.column);
    qsizetype end = 1;
    while (end < rest.size() && !QByteArrayView(" \t,[]{}#\r").contains(rest.at(end)))
        ++end;
    return QString::fromUtf8(rest.left(end));
}

PlanPlace PlanDocument::entryPlace(const PlanPlace &after) const
{
    // The lines of the file, as the parser counts them.
    const QList<QByteArray> lines = m_text.split('\n');
    for (int line = std::min<int>(after.line, int(lines.size()) - 1); line >= 0; --line) {
        QByteArray text = lines.at(line);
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
        return {-1, line, int(text.lastIndexOf('-'))};
    }
    return after;
}
