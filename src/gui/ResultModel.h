// The rows of the result list, in the order in which they were added.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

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

    void Append(ResultRow row);
    void Clear();
    const std::vector<ResultRow>& Rows() const { return rows_; }
    const ResultRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    int Count() const { return static_cast<int>(rows_.size()); }

    // The picture every row carries.
    void SetRowIcon(const QIcon& icon) { rowIcon_ = icon; }

private:
    std::vector<ResultRow> rows_;
    QIcon rowIcon_;
};

}  // namespace orv
