#pragma once
// The workspace tree as a Qt item model over the tree the workspace built from its entry list:
// one index per node, its id the node's number, so that a level costs nothing until the view asks
// for it. A changed class, and every node above it, is bold and ends with " *".

#include <QAbstractItemModel>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/app_context.h"

namespace vel {

class WorkspaceTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    WorkspaceTreeModel(const AppContext& context, QObject* parent);

    // The workspace was opened, closed or saved: every node anew.
    void Reset();
    // The changed classes may differ: the marks are computed again and the nodes whose mark
    // changed are repainted.
    void MarksChanged();

    // The index of the node of archive entry `entry`; invalid when it has none.
    QModelIndex IndexOfEntry(std::size_t entry) const;
    // The archive entry of the node at `index`, when it is a class or a file.
    std::optional<std::size_t> EntryAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const WorkspaceTree* Tree() const;
    // Whether `index` names a node of the tree as it is now (a save may have rebuilt it before the
    // view was told).
    bool Holds(const QModelIndex& index) const;
    QModelIndex IndexOfNode(std::size_t node) const;
    std::vector<bool> ComputeMarks() const;

    const AppContext& context_;
    // Per node: whether it is, or holds, a changed class.
    std::vector<bool> marked_;
};

}  // namespace vel
