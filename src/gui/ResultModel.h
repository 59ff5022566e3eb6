// The rows of the result list, in the order in which they were added.
//
// Each row is kept as one compact UTF-8 string (its four texts separated by
// zero bytes). Rows that stream in during a query reach the view in batches,
// at most one batch per frame, so the list is not laid out and painted once
// per row.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QIcon>

#include <deque>
#include <string>
#include <vector>

#include "render/Render.h"

namespace orv {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends a row and shows it at once.
    void Append(const ResultRow& row);
    // Appends a row of a running query, packed by Pack (on any thread): shown
    // at once when the list has not changed for a frame, else with the next
    // batch.
    void Stream(std::string packed);
    // A row as the list keeps it: its four texts in UTF-8, separated by zero bytes.
    static std::string Pack(const ResultRow& row);
    // Shows every row that has been added.
    void Flush();
    void Clear();

    // The rows the list shows.
    int Count() const { return shown_; }
    ResultRow Row(int index) const;
    std::vector<ResultRow> Rows() const;

    // The picture every row carries.
    void SetRowIcon(const QIcon& icon) { rowIcon_ = icon; }

    // Milliseconds between two batches of streamed rows.
    static constexpr int kBatchMs = 30;

private:
    QString Text(int row, int column) const;

    std::deque<std::string> rows_;
    int shown_ = 0;
    bool flushPending_ = false;
    QElapsedTimer sinceFlush_;
    QIcon rowIcon_;
};

}  // namespace orv
