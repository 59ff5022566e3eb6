#include "ResultModel.h"

namespace orv {

namespace {
const char* const kHeaders[] = {"Object Identifier", "Name", "Type", "Value"};
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return QVariant();
    }
    const ResultRow& row = Row(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0:
                return row.oid;
            case 1:
                return row.name;
            case 2:
                return row.type;
            case 3:
                return row.value;
            default:
                return QVariant();
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return rowIcon_;
    }
    return QVariant();
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4) {
        return QString::fromLatin1(kHeaders[section]);
    }
    return QVariant();
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ResultModel::Append(ResultRow row) {
    const int n = Count();
    beginInsertRows(QModelIndex(), n, n);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void ResultModel::Clear() {
    beginResetModel();
    std::vector<ResultRow>().swap(rows_);
    endResetModel();
}

}  // namespace orv
