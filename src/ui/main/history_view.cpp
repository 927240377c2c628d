/*
 * Shows the undo history as a list in which a row number equals the number of commands applied to
 * reach that state. The model keeps no rows of its own and reads the document on demand, so
 * Refresh has to be called after the history changes. A chosen row is only reported through
 * stateChosen; nothing here moves the document.
 */
#include "ui/main/history_view.h"

#include <QAbstractListModel>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>

#include "app/edit_history.h"
#include "ui/common/list_view.h"
#include "ui/common/qt_text.h"

namespace vel {

// The rows of the history, read from the document when painted.
class HistoryModel final : public QAbstractListModel {
public:
    HistoryModel(const Document& document, const QPalette& palette, QObject* parent)
        : QAbstractListModel(parent), document_(document), palette_(palette) {}

    void Reset() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(HistoryRowCount(document_));
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const auto row = static_cast<std::size_t>(index.row());
        // With Position() at 2 and five rows, rows 0 and 1 look normal, row 2 is bold, and rows 3
        // and 4 use the disabled text colour.
        switch (role) {
            case Qt::DisplayRole: return ToQString(HistoryRowText(document_, row));
            case Qt::FontRole: {
                if (row != document_.Position()) return {};
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            case Qt::ForegroundRole:
                if (row > document_.Position()) return palette_.brush(QPalette::Disabled, QPalette::Text);
                return {};
            default: return {};
        }
    }

private:
    const Document& document_;
    QPalette palette_;
};

HistoryView::HistoryView(AppContext& context, QWidget* parent)
    : QDockWidget(QStringLiteral("Undo History"), parent),
      context_(context),
      model_(new HistoryModel(context.document, palette(), this)),
      list_(new ListView(this)) {
    // QMainWindow saves and restores the layout of its docks by object name.
    setObjectName(QStringLiteral("undoHistory"));
    list_->setModel(model_);
    setWidget(list_);
    connect(list_, &ListView::leftPressed, this, [this](int row) {
        if (row >= 0) RowChosen(row);
    });
    connect(list_, &ListView::keyOffered, this, [this](QKeyEvent* event, bool* handled) {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
        *handled = true;
        RowChosen(list_->SelectedRow());
    });
}

// The order matters: a model reset drops the view's selection, so the current row is selected and
// scrolled to afterwards.
void HistoryView::Refresh() {
    model_->Reset();
    list_->SelectRow(static_cast<int>(context_.document.Position()));
    list_->scrollTo(model_->index(static_cast<int>(context_.document.Position()), 0));
}

// Out-of-range rows are ignored, including a negative one when Enter is pressed.
void HistoryView::RowChosen(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= HistoryRowCount(context_.document)) return;
    emit stateChosen(static_cast<std::size_t>(row));
}

}  // namespace vel
