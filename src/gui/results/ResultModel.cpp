#include "results/ResultModel.h"

#include <QStringEncoder>
#include <QTimer>

#include <algorithm>

namespace orv {

namespace {

const char* const kHeaders[] = {"Object Identifier", "Name", "Type", "Value"};

}  // namespace

void ResultModel::pack(const ResultRow& row, std::string& out) {
    const QString* texts[] = {&row.oid, &row.name, &row.type, &row.value};
    std::size_t room = 3;
    for (const QString* text : texts) {
        room += static_cast<std::size_t>(text->size()) * 3;  // the most UTF-8 needs per UTF-16 unit
    }
    out.resize(room);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char* end = out.data();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            *end++ = '\0';
        }
        end = utf8.appendToBuffer(end, *texts[i]);
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ResultModel::pack(const ResultRow& row) {
    std::string packed;
    pack(row, packed);
    return packed;
}

namespace {

// The column's text of a packed row. The texts never hold a zero byte: a
// value with control bytes is shown as a hex dump.
QString field(std::string_view packed, int column) {
    std::size_t start = 0;
    for (int i = 0; i < column; ++i) {
        start = packed.find('\0', start);
        if (start == std::string_view::npos) {
            return QString();
        }
        ++start;
    }
    std::size_t end = packed.find('\0', start);
    if (end == std::string_view::npos) {
        end = packed.size();
    }
    return QString::fromUtf8(packed.data() + start, static_cast<qsizetype>(end - start));
}

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
    m_sinceFlush.start();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

std::string_view ResultModel::packedRow(int row) const {
    const Slot& slot = m_slots[static_cast<std::size_t>(row)];
    return std::string_view(m_blocks[slot.block].bytes.get() + slot.offset, slot.size);
}

QString ResultModel::text(int row, int column) const {
    return field(packedRow(row), column);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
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

void ResultModel::store(std::string_view packed) {
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < packed.size()) {
        Block block;
        block.capacity = std::max(kBlockBytes, packed.size());
        block.bytes.reset(new char[block.capacity]);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    std::copy(packed.begin(), packed.end(), block.bytes.get() + block.used);
    m_slots.push_back(Slot{static_cast<std::uint32_t>(m_blocks.size() - 1),
                           static_cast<std::uint32_t>(block.used),
                           static_cast<std::uint32_t>(packed.size())});
    block.used += packed.size();
}

void ResultModel::append(const ResultRow& row) {
    store(pack(row));
    flush();
}

void ResultModel::stream(std::string_view packed) {
    store(packed);
    if (m_flushPending) {
        return;
    }
    const qint64 waited = m_sinceFlush.elapsed();
    if (waited >= kBatchMs) {
        flush();
        return;
    }
    m_flushPending = true;
    QTimer::singleShot(static_cast<int>(kBatchMs - waited), this, [this] {
        if (m_flushPending) {
            flush();
        }
    });
}

void ResultModel::flush() {
    m_flushPending = false;
    m_sinceFlush.restart();
    const int total = static_cast<int>(m_slots.size());
    if (m_shown >= total) {
        return;
    }
    beginInsertRows(QModelIndex(), m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void ResultModel::clear() {
    beginResetModel();
    std::vector<Block>().swap(m_blocks);
    std::vector<Slot>().swap(m_slots);
    m_shown = 0;
    m_flushPending = false;
    endResetModel();
}

ResultRow ResultModel::row(int index) const {
    const std::string_view packed = packedRow(index);
    return ResultRow{field(packed, 0), field(packed, 1), field(packed, 2), field(packed, 3)};
}

std::vector<ResultRow> ResultModel::rows() const {
    std::vector<ResultRow> out;
    out.reserve(static_cast<std::size_t>(m_shown));
    for (int i = 0; i < m_shown; ++i) {
        out.push_back(row(i));
    }
    return out;
}

}  // namespace orv
