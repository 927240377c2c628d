#pragma once
// The workspace view: a dock of the main window with the tree of the open archive or folder
// (packages with their classes, the versions of a multi-release jar, the other files). The tree
// asks for a level only when it is expanded, and no class is read before it is chosen. Changed
// classes, and the packages that hold them, show in bold with a '*'. Choosing a class (a click,
// the arrow keys, Enter) asks the main window to show it.

#include <QDockWidget>

#include <cstddef>
#include <optional>

#include "app/app_context.h"

class QTreeView;

namespace vel {

class WorkspaceTreeModel;

class WorkspaceView final : public QDockWidget {
    Q_OBJECT
public:
    WorkspaceView(AppContext& context, QWidget* parent);

    // Shows the workspace of the context anew (after it was opened or saved), with its current
    // class selected; hides the dock when there is none.
    void Reset();
    // After an edit, undo or redo: the marks of the changed classes.
    void MarksChanged();
    // Selects the node of `entry` without choosing it again.
    void SelectEntry(std::size_t entry);

    QTreeView* tree() const { return tree_; }
    WorkspaceTreeModel* model() const { return model_; }

signals:
    // The user chose the class of archive entry `entry`.
    void classChosen(std::size_t entry);

private:
    void NodeSelected(const QModelIndex& index);

    AppContext& context_;
    WorkspaceTreeModel* model_;
    QTreeView* tree_;
    bool selecting_ = false;
};

}  // namespace vel
