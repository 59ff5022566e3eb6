/*
 * Keeps result rows as packed strings and presents them as a four-column table. Rows enter through
 * append, which shows them at once, or stream, which may hold them for a shared batch. Stored rows
 * can therefore outnumber the rows announced to views; m_shown marks the boundary, and flush moves
 * it forward.
 */
#include "ResultModel.h"

#include <QTimer>

namespace orv {

namespace {

const char* const kHeaders[] = {"Object Identifier", "Name", "Type", "Value"};

}  // namespace

std::string ResultModel::pack(const ResultRow& row) {
    const QByteArray texts[] = {row.oid.toUtf8(), row.name.toUtf8(), row.type.toUtf8(),
                                row.value.toUtf8()};
    std::string packed;
    // The extra 3 is for the separators. Texts of 3, 1, 0 and 2 bytes need 9 in total.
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
    // Each pass skips one separator, so column 2 starts just after the second zero byte. Too few
    // separators give an empty text.
    for (int i = 0; i < column; ++i) {
        start = packed.find('\0', start);
        if (start == std::string::npos) {
            return QString();
        }
        ++start;
    }
    std::size_t end = packed.find('\0', start);
    // The last column has no separator after it and runs to the end of the string.
    if (end == std::string::npos) {
        end = packed.size();
    }
    return QString::fromUtf8(packed.data() + start, static_cast<qsizetype>(end - start));
}

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
    // Started here so that stream has a valid time to measure from before the first flush.
    m_sinceFlush.start();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

// Unlike data, this does not check the row, so callers must pass one that is stored.
QString ResultModel::text(int row, int column) const {
    return Field(m_rows[static_cast<std::size_t>(row)], column);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    // Rows at or beyond m_shown may be stored already, but views have not been told about them.
    if (!index.isValid() || index.row() >= m_shown || index.column() >= 4) {
        return QVariant();
    }
    if (role == Qt::DisplayRole) {
        return text(index.row(), index.column());
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return m_rowIcon;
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

void ResultModel::append(const ResultRow& row) {
    m_rows.push_back(pack(row));
    flush();
}

void ResultModel::stream(std::string packed) {
    m_rows.push_back(std::move(packed));
    // A scheduled flush will take this row along, so no second timer is needed.
    if (m_flushPending) {
        return;
    }
    const qint64 waited = m_sinceFlush.elapsed();
    if (waited >= kBatchMs) {
        flush();
        return;
    }
    // If 10 ms have passed since the last flush, the timer runs for the remaining 20 of the 30.
    m_flushPending = true;
    QTimer::singleShot(static_cast<int>(kBatchMs - waited), this, [this] {
        // An append, flush or clear in the meantime resets the flag, leaving nothing for this
        // timer to do.
        if (m_flushPending) {
            flush();
        }
    });
}

void ResultModel::flush() {
    m_flushPending = false;
    m_sinceFlush.restart();
    const int total = static_cast<int>(m_rows.size());
    if (m_shown >= total) {
        return;
    }
    // Views must be told before the count changes. With 10 shown and 14 stored, the new rows are
    // 10 to 13.
    beginInsertRows(QModelIndex(), m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void ResultModel::clear() {
    beginResetModel();
    // Swapping with an empty deque releases the storage too. References obtained from packedRow
    // end here.
    std::deque<std::string>().swap(m_rows);
    m_shown = 0;
    m_flushPending = false;
    endResetModel();
}

ResultRow ResultModel::row(int index) const {
    const std::string& packed = m_rows[static_cast<std::size_t>(index)];
    return ResultRow{Field(packed, 0), Field(packed, 1), Field(packed, 2), Field(packed, 3)};
}

// Copies only the shown rows; streamed rows still waiting for a batch are left out.
std::vector<ResultRow> ResultModel::rows() const {
    std::vector<ResultRow> out;
    out.reserve(static_cast<std::size_t>(m_shown));
    for (int i = 0; i < m_shown; ++i) {
        out.push_back(row(i));
    }
    return out;
}

}  // namespace orv
