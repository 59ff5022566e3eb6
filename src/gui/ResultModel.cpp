#include "ResultModel.h"

#include <QTimer>

namespace orv {

namespace {

const char* const kHeaders[] = {"Object Identifier", "Name", "Type", "Value"};

}  // namespace

std::string ResultModel::Pack(const ResultRow& row) {
    const QByteArray texts[] = {row.oid.toUtf8(), row.name.toUtf8(), row.type.toUtf8(),
                                row.value.toUtf8()};
    std::string packed;
    packed.reserve(static_cast<std::size_t>(texts[0].size() + texts[1].size() + texts[2].size() +
                                            texts[3].size() + 3));
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            packed += '\0';
        }
        packed.append(texts[i].constData(), static_cast<std::size_t>(texts[i].size()));
    }
    return packed;
}

namespace {

// The column's text of a packed row. The texts never hold a zero byte: a
// value with control bytes is shown as a hex dump.
QString Field(const std::string& packed, int column) {
    std::size_t start = 0;
    for (int i = 0; i < column; ++i) {
        start = packed.find('\0', start);
        if (start == std::string::npos) {
            return QString();
        }
        ++start;
    }
    std::size_t end = packed.find('\0', start);
    if (end == std::string::npos) {
        end = packed.size();
    }
    return QString::fromUtf8(packed.data() + start, static_cast<qsizetype>(end - start));
}

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
    sinceFlush_.start();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QString ResultModel::Text(int row, int column) const {
    return Field(rows_[static_cast<std::size_t>(row)], column);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_ || index.column() >= 4) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return Text(index.row(), index.column());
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

void ResultModel::Append(const ResultRow& row) {
    rows_.push_back(Pack(row));
    Flush();
}

void ResultModel::Stream(std::string packed) {
    rows_.push_back(std::move(packed));
    if (flushPending_) {
        return;
    }
    const qint64 waited = sinceFlush_.elapsed();
    if (waited >= kBatchMs) {
        Flush();
        return;
    }
    flushPending_ = true;
    QTimer::singleShot(static_cast<int>(kBatchMs - waited), this, [this] {
        if (flushPending_) {
            Flush();
        }
    });
}

void ResultModel::Flush() {
    flushPending_ = false;
    sinceFlush_.restart();
    const int total = static_cast<int>(rows_.size());
    if (shown_ >= total) {
        return;
    }
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = total;
    endInsertRows();
}

void ResultModel::Clear() {
    beginResetModel();
    std::deque<std::string>().swap(rows_);
    shown_ = 0;
    flushPending_ = false;
    endResetModel();
}

ResultRow ResultModel::Row(int index) const {
    const std::string& packed = rows_[static_cast<std::size_t>(index)];
    return ResultRow{Field(packed, 0), Field(packed, 1), Field(packed, 2), Field(packed, 3)};
}

std::vector<ResultRow> ResultModel::Rows() const {
    std::vector<ResultRow> out;
    out.reserve(static_cast<std::size_t>(shown_));
    for (int i = 0; i < shown_; ++i) {
        out.push_back(Row(i));
    }
    return out;
}

}  // namespace orv
