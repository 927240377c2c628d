/*
 * Shows the tree model in a dock and turns the user's moves in it into classChosen. Changes of the
 * current node and activation both end in NodeSelected, which filters out what is no new choice,
 * while SelectEntry moves the selection under the selecting_ flag so that nothing is emitted.
 */
#include "ui/main/workspace_view.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include "ui/main/workspace_tree_model.h"

namespace vel {

WorkspaceView::WorkspaceView(AppContext& context, QWidget* parent)
    : QDockWidget(QStringLiteral("Workspace"), parent),
      context_(context),
      model_(new WorkspaceTreeModel(context, this)),
      tree_(new QTreeView(this)) {
    setObjectName(QStringLiteral("workspace"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(tree_);
    // The selection model comes with setModel, so this connection has to follow it.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { NodeSelected(current); });
    connect(tree_, &QTreeView::activated, this, &WorkspaceView::NodeSelected);
    // Shown by Reset once there is a workspace.
    hide();
}

void WorkspaceView::Reset() {
    model_->Reset();
    setVisible(context_.workspace != nullptr);
    if (context_.workspace && context_.workspace->Current()) SelectEntry(*context_.workspace->Current());
}

void WorkspaceView::MarksChanged() { model_->MarksChanged(); }

void WorkspaceView::SelectEntry(std::size_t entry) {
    const QModelIndex index = model_->IndexOfEntry(entry);
    if (!index.isValid()) return;
    // setCurrentIndex emits currentChanged before it returns, so the flag must be set around the
    // call.
    selecting_ = true;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    selecting_ = false;
}

void WorkspaceView::NodeSelected(const QModelIndex& index) {
    if (selecting_ || !context_.workspace) return;
    std::optional<std::size_t> entry = model_->EntryAt(index);
    // Folders have no entry, and a class that is already current is not reported again.
    if (entry && context_.workspace->IsClass(*entry) && context_.workspace->Current() != entry) emit classChosen(*entry);
}

}  // namespace vel
