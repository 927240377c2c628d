/*
 * Lets Qt views walk the workspace's tree by turning node numbers into model indexes and back. The
 * methods look a node up afresh in the tree of the context's current workspace, so an index made
 * before a rebuild has its number checked against the node count before use. The root node has no
 * index of its own: the invalid QModelIndex stands for it. Marks are kept apart from the tree, in
 * a vector by node number that Reset and MarksChanged refill and data() reads.
 */
#include "ui/main/workspace_tree_model.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

#include "ui/common/qt_text.h"

namespace vel {

WorkspaceTreeModel::WorkspaceTreeModel(const AppContext& context, QObject* parent)
    : QAbstractItemModel(parent), context_(context) {
    marked_ = ComputeMarks();
}

const WorkspaceTree* WorkspaceTreeModel::Tree() const {
    return context_.workspace ? &context_.workspace->Tree() : nullptr;
}

void WorkspaceTreeModel::Reset() {
    // The new marks are in place before endResetModel, at which attached views start asking for
    // data again.
    beginResetModel();
    marked_ = ComputeMarks();
    endResetModel();
}

std::vector<bool> WorkspaceTreeModel::ComputeMarks() const {
    const WorkspaceTree* tree = Tree();
    if (!tree) return {};
    std::vector<bool> marks(tree->NodeCount(), false);
    // Each changed class marks its own node and then climbs through the parents up to the root.
    // The climb stops at the first marked node, because the climb that marked it went on to its
    // ancestors: with a/B and a/C changed, C marks itself, finds a marked and stops. An entry
    // without a node is skipped.
    for (std::size_t entry : context_.workspace->ChangedClasses()) {
        for (std::optional<std::size_t> node = tree->NodeOfEntry(entry); node && !marks[*node];
             node = *node == WorkspaceTree::kRootNode ? std::nullopt : std::optional(tree->Node(*node).parent)) {
            marks[*node] = true;
        }
    }
    return marks;
}

void WorkspaceTreeModel::MarksChanged() {
    std::vector<bool> marks = ComputeMarks();
    // Old and new marks are compared number by number, so a different node count, which means
    // another tree, needs a full reset.
    if (marks.size() != marked_.size()) {
        Reset();
        return;
    }
    // After the swap marked_ holds the new marks and marks the old ones, so a view that calls
    // data() during dataChanged already gets the new state.
    std::swap(marks, marked_);
    for (std::size_t node = 1; node < marks.size(); ++node) {
        if (marks[node] == marked_[node]) continue;
        const QModelIndex changed = IndexOfNode(node);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::FontRole});
    }
}

QModelIndex WorkspaceTreeModel::IndexOfNode(std::size_t node) const {
    if (node == WorkspaceTree::kRootNode || !Tree()) return {};
    // The stored row must be the node's position among its parent's children, since index() builds
    // from that position and Qt compares indexes by row, column and id.
    return createIndex(static_cast<int>(Tree()->Node(node).row), 0, static_cast<quintptr>(node));
}

QModelIndex WorkspaceTreeModel::IndexOfEntry(std::size_t entry) const {
    const WorkspaceTree* tree = Tree();
    std::optional<std::size_t> node = tree ? tree->NodeOfEntry(entry) : std::nullopt;
    return node ? IndexOfNode(*node) : QModelIndex();
}

bool WorkspaceTreeModel::Holds(const QModelIndex& index) const {
    return index.isValid() && Tree() && static_cast<std::size_t>(index.internalId()) < Tree()->NodeCount();
}

std::optional<std::size_t> WorkspaceTreeModel::EntryAt(const QModelIndex& index) const {
    if (!Holds(index)) return std::nullopt;
    return Tree()->Node(static_cast<std::size_t>(index.internalId())).entry;
}

QModelIndex WorkspaceTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const WorkspaceTree* tree = Tree();
    if (!tree || column != 0 || row < 0) return {};
    const std::size_t node = parent.isValid() ? static_cast<std::size_t>(parent.internalId()) : WorkspaceTree::kRootNode;
    if (node >= tree->NodeCount()) return {};
    const std::vector<std::size_t>& children = tree->Node(node).children;
    if (static_cast<std::size_t>(row) >= children.size()) return {};
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex WorkspaceTreeModel::parent(const QModelIndex& index) const {
    if (!Holds(index)) return {};
    // For a top-level node this is the root, which IndexOfNode turns into the invalid index Qt
    // expects there.
    return IndexOfNode(Tree()->Node(static_cast<std::size_t>(index.internalId())).parent);
}

int WorkspaceTreeModel::rowCount(const QModelIndex& parent) const {
    const WorkspaceTree* tree = Tree();
    if (!tree || parent.column() > 0) return 0;
    const std::size_t node = parent.isValid() ? static_cast<std::size_t>(parent.internalId()) : WorkspaceTree::kRootNode;
    return node < tree->NodeCount() ? static_cast<int>(tree->Node(node).children.size()) : 0;
}

int WorkspaceTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant WorkspaceTreeModel::data(const QModelIndex& index, int role) const {
    if (!Holds(index)) return {};
    const auto node_number = static_cast<std::size_t>(index.internalId());
    const WorkspaceNode& node = Tree()->Node(node_number);
    // The tree may have grown since the marks were computed; a node beyond their end counts as
    // unmarked.
    const bool marked = node_number < marked_.size() && marked_[node_number];
    switch (role) {
        case Qt::DisplayRole: return ToQString(marked ? node.label + u" *" : node.label);
        case Qt::ToolTipRole:
            return node.entry ? ToQString(context_.workspace->EntryName(*node.entry)) : ToQString(node.label);
        case Qt::FontRole: {
            if (!marked) return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        case Qt::DecorationRole: {
            switch (node.kind) {
                case WorkspaceNode::kPackage:
                case WorkspaceNode::kRelease:
                case WorkspaceNode::kFolder: return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
                default: return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
            }
        }
        default: return {};
    }
}

}  // namespace vel
