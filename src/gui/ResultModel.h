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
    void append(const ResultRow& row);
    // Appends a row of a running query, packed by pack (on any thread): shown
    // at once when the list has not changed for a frame, else with the next
    // batch.
    void stream(std::string packed);
    // A row as the list keeps it: its four texts in UTF-8, separated by zero bytes.
    static std::string pack(const ResultRow& row);
    // Shows every row that has been added.
    void flush();
    void clear();

    // The rows the list shows.
    int count() const { return m_shown; }
    ResultRow row(int index) const;
    // One text of a row: 0 OID, 1 Name, 2 Type, 3 Value.
    QString text(int row, int column) const;
    // A row as it is kept (see pack).
    const std::string& packedRow(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    std::vector<ResultRow> rows() const;

    // The picture every row carries.
    void setRowIcon(const QIcon& icon) { m_rowIcon = icon; }

    // Milliseconds between two batches of streamed rows.
    static constexpr int kBatchMs = 30;

private:
    std::deque<std::string> m_rows;
    int m_shown = 0;
    bool m_flushPending = false;
    QElapsedTimer m_sinceFlush;
    QIcon m_rowIcon;
};

}  // namespace orv
