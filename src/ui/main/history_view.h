#pragma once
// The undo history view: a dock of the main window that lists the states of the class, the one
// it was opened in (or the oldest one kept) and one after each command, the current one selected
// and in bold, the undone ones greyed. A click (or Enter) on a row undoes or redoes to that state.

#include <QDockWidget>

#include "app/app_context.h"

namespace vel {

class HistoryModel;
class ListView;

class HistoryView final : public QDockWidget {
    Q_OBJECT
public:
    HistoryView(AppContext& context, QWidget* parent);

    // Shows the history as it is now and selects the current state.
    void Refresh();

    ListView* list() const { return list_; }

signals:
    // The user chose the state after `position` commands.
    void stateChosen(std::size_t position);

private:
    void RowChosen(int row);

    AppContext& context_;
    HistoryModel* model_;
    ListView* list_;
};

}  // namespace vel
