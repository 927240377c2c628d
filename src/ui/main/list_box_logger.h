#pragma once
// The restore dialog's log: a list model of lines that lives on the GUI thread, and CListBoxLogger,
// the message logger a worker thread writes to. The logger formats and filters as every logger
// does and only hands each line to the GUI thread, queued: the worker never waits for the GUI, and
// the lines arrive in the order they were logged.

#include <QAbstractListModel>
#include <QString>

#include <vector>

#include "base/log_lines.h"
#include "base/logger.h"

namespace vel {

class LogListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LogListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Adds the line as the new last line, or replaces the last line with it.
    void Add(const LogListLine& line);
    void Clear();
    const std::vector<QString>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // A line was added as the new last line `row` (not when the last line was replaced).
    void lineAdded(int row);

private:
    std::vector<QString> lines_;
};

class CListBoxLogger final : public CLogger {
public:
    // Writes to `model` at level 1; the model must outlive every thread that logs here.
    explicit CListBoxLogger(LogListModel& model) : CLogger(kLogFailure), model_(model) {}

protected:
    void LogV(int level, const char* format, std::va_list values) override;

private:
    LogListModel& model_;
};

}  // namespace vel
