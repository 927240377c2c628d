/*
 * Collects log lines in a list model that is touched on its own thread only, while the logger
 * formats on the calling thread and queues the finished line to Add.
 */
#include "ui/main/list_box_logger.h"

#include <QMetaObject>

namespace vel {

void LogListModel::Add(const LogListLine& line) {
    const QString text = QString::fromUtf8(line.text.data(), static_cast<qsizetype>(line.text.size()));
    // A replacing line that finds the list empty is added as row 0 instead.
    if (line.replaces_last && !lines_.empty()) {
        lines_.back() = text;
        const QModelIndex last = index(static_cast<int>(lines_.size()) - 1);
        emit dataChanged(last, last, {Qt::DisplayRole});
        return;
    }
    const int row = static_cast<int>(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(text);
    endInsertRows();
    // Emitted after endInsertRows, so a receiver can already use the new row.
    emit lineAdded(row);
}

void LogListModel::Clear() {
    beginResetModel();
    lines_.clear();
    endResetModel();
}

int LogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return lines_[static_cast<std::size_t>(index.row())];
}

void CListBoxLogger::LogV(int, const char* format, std::va_list values) {
    // Formatted at once, because the va_list is valid only during this call.
    LogListLine line = LogListLineOf(FormatLogMessage(format, values));
    // Dropped, not delivered, once the model is gone.
    QMetaObject::invokeMethod(
        &model_, [model = &model_, line = std::move(line)] { model->Add(line); }, Qt::QueuedConnection);
}

}  // namespace vel
