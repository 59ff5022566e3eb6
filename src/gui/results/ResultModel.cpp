/*
 * Packs each result row into bytes, keeps the bytes in large blocks and serves them to the view as
 * a four-column table. pack writes a row into a string, store copies it into the last block and
 * notes its place in a slot, and flush tells the view of the slots added since. Stored and shown
 * rows can thus differ: m_slots holds them all, while m_shown counts those the view knows. Reading
 * decodes a row's bytes anew on each call. What putBinding writes is read back by BindingReader
 * and readValue, so the two sides must change together.
 */
#include "results/ResultModel.h"

#include <QStringEncoder>
#include <QTimer>

#include <algorithm>

namespace orv {

namespace {

const char* const kHeaders[] = {"Object Identifier", "Name", "Type", "Value"};

}  // namespace

namespace {

// The most bytes a varint of 32 and of 64 bits takes.
constexpr std::size_t kVarint32Bytes = 5;
constexpr std::size_t kVarint64Bytes = 10;

// Low seven bits go first, and the top bit is set on every byte but the last: 300 becomes 0xAC
// 0x02. Nothing here checks the room, so the buffer must be large enough beforehand (see
// bindingRoom).
char* putVarint(char* p, std::uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

char* putOid(char* p, const snmp::Oid& id) {
    p = putVarint(p, id.size());
    for (const std::uint32_t sub : id) {
        p = putVarint(p, sub);
    }
    return p;
}

// Whether the bytes are the Value text itself: printable text, which the
// row then does not hold twice.
bool isValueText(const std::string& bytes, const QString& text) {
    if (bytes.empty() || bytes.size() != static_cast<std::size_t>(text.size())) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only 1 to 0x7F pass: those are the same single byte in UTF-8, so readValue can take the
        // stored text back as the bytes, and a zero would end the text early.
        if (b == 0 || b >= 0x80 || text[static_cast<qsizetype>(i)].unicode() != b) {
            return false;
        }
    }
    return true;
}

char* putBinding(char* p, const ResultRow& row) {
    const snmp::VarBind& binding = row.binding;
    p = putOid(p, binding.name);
    if (binding.name.empty()) {
        return p;  // a row without a binding
    }
    const snmp::Value& v = binding.value;
    *p++ = static_cast<char>(v.type);
    switch (v.type) {
        case snmp::kInteger: {
            // Zigzag moves the sign into the lowest bit, so small negative numbers stay short: -3
            // is 0xFFFFFFFD, shifted 0xFFFFFFFA, and flipped it gives 5, one byte instead of five.
            const auto n = static_cast<std::uint32_t>(v.number);
            return putVarint(p, (n << 1) ^ (v.number < 0 ? 0xFFFFFFFFu : 0u));
        }
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kTimeTicks:
        case snmp::kUnsigned32:
            return putVarint(p, v.unsigned32);
        case snmp::kCounter64:
            return putVarint(p, v.counter64);
        case snmp::kObjectId:
            return putOid(p, v.object);
        default:
            if (isValueText(v.bytes, row.value)) {
                return putVarint(p, 1);
            }
            // A doubled length is even, which keeps the 1 above free as a mark: five bytes are
            // announced by 10, no bytes by 0.
            p = putVarint(p, static_cast<std::uint64_t>(v.bytes.size()) * 2);
            return std::copy(v.bytes.begin(), v.bytes.end(), p);
    }
}

// An upper bound for putBinding: a varint for each sub-identifier and for the two OID counts, one
// byte for the tag, then the longest number or length and the bytes. A value form added to
// putBinding must fit in here too.
std::size_t bindingRoom(const snmp::VarBind& binding) {
    return kVarint32Bytes * (binding.name.size() + binding.value.object.size() + 2) + 1 +
           kVarint64Bytes + binding.value.bytes.size();
}

}  // namespace

void ResultModel::pack(const ResultRow& row, std::string& out) {
    const QString* texts[] = {&row.oid, &row.name, &row.type, &row.value};
    std::size_t room = 4 + bindingRoom(row.binding);
    for (const QString* text : texts) {
        room += static_cast<std::size_t>(text->size()) * 3;  // the most UTF-8 needs per UTF-16 unit
    }
    out.resize(room);
    // Stateless, so that half a surrogate pair at the end of one text is not carried into the
    // next.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char* end = out.data();
    for (const QString* text : texts) {
        end = utf8.appendToBuffer(end, *text);
        *end++ = '\0';
    }
    end = putBinding(end, row);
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

// The parts of a packed row that its binding is read from.
struct PackedParts {
    std::string_view value;    // the Value text
    std::string_view binding;  // the binding (see pack)
};

// The binding may hold zero bytes of its own, so only the first four count as ends of texts and
// the rest is taken whole.
bool splitPacked(std::string_view packed, PackedParts& parts) {
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        start = packed.find('\0', start);
        if (start == std::string_view::npos) {
            return false;
        }
        ++start;
    }
    const std::size_t end = packed.find('\0', start);
    if (end == std::string_view::npos) {
        return false;
    }
    parts.value = packed.substr(start, end - start);
    parts.binding = packed.substr(end + 1);
    return true;
}

// Reads a packed binding; whatever is cut short reads as nothing.
class BindingReader {
public:
    explicit BindingReader(std::string_view bytes) : m_bytes(bytes) {}

    bool varint(std::uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64 && m_at < m_bytes.size(); shift += 7) {
            const auto b = static_cast<unsigned char>(m_bytes[m_at++]);
            out |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool byte(std::uint8_t& out) {
        if (m_at >= m_bytes.size()) {
            return false;
        }
        out = static_cast<std::uint8_t>(m_bytes[m_at++]);
        return true;
    }
    bool oid(snmp::Oid& out) {
        // A count above the bytes left is refused before the resize, so a broken count cannot ask
        // for a huge list.
        std::uint64_t count = 0;
        // Every sub-identifier takes one byte at least.
        if (!varint(count) || count > m_bytes.size() - m_at) {
            out.clear();
            return false;
        }
        out.resize(static_cast<std::size_t>(count));
        for (std::uint32_t& sub : out) {
            std::uint64_t v = 0;
            if (!varint(v)) {
                out.clear();
                return false;
            }
            sub = static_cast<std::uint32_t>(v);
        }
        return true;
    }
    bool bytes(std::size_t count, std::string& out) {
        if (count > m_bytes.size() - m_at) {
            return false;
        }
        out.assign(m_bytes.data() + m_at, count);
        m_at += count;
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// The value after a binding's OID.
bool readValue(BindingReader& in, std::string_view valueText, snmp::Value& v) {
    std::uint8_t tag = 0;
    if (!in.byte(tag)) {
        return false;
    }
    v.type = tag;
    std::uint64_t n = 0;
    switch (tag) {
        case snmp::kInteger:
            if (!in.varint(n)) {
                return false;
            }
            // Undoes the zigzag: 5 gives 2, and its set low bit gives all ones to flip that with,
            // so 0xFFFFFFFD, which is -3.
            v.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(n >> 1) ^
                                                 (0u - static_cast<std::uint32_t>(n & 1)));
            return true;
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kTimeTicks:
        case snmp::kUnsigned32:
            if (!in.varint(n)) {
                return false;
            }
            v.unsigned32 = static_cast<std::uint32_t>(n);
            return true;
        case snmp::kCounter64:
            return in.varint(v.counter64);
        case snmp::kObjectId:
            return in.oid(v.object);
        default:
            if (!in.varint(n)) {
                return false;
            }
            if (n == 1) {
                v.bytes.assign(valueText.data(), valueText.size());
                return true;
            }
            return in.bytes(static_cast<std::size_t>(n / 2), v.bytes);
    }
}

}  // namespace

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
    // stream reads the elapsed time even before the first flush, so the clock must run from the
    // start.
    m_sinceFlush.start();
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    // Rows stored but not yet announced stay out, as the count may grow only between
    // beginInsertRows and endInsertRows.
    return parent.isValid() ? 0 : m_shown;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

// The row must exist; nothing checks it here. The view points into the block, whose bytes stay in
// place when m_blocks grows, and it ends with clear or the model.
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
    // A row never spans two blocks: with 100 bytes left and a row of 120, a new block begins and
    // the 100 stay unused.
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
    // Flushing shows waiting streamed rows as well, ahead of this one, since they were stored
    // first.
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
    // After 12 ms the timer runs for 18. It is bound to the model and dies with it, and it tests
    // the flag again because append, flush or clear may have come first.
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
    // Both ends are included: with 10 rows shown and 13 stored, rows 10 to 12 are inserted.
    beginInsertRows(QModelIndex(), m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void ResultModel::clear() {
    beginResetModel();
    // Swapping frees the vectors' own storage, which their clear would keep.
    std::vector<Block>().swap(m_blocks);
    std::vector<Slot>().swap(m_slots);
    m_shown = 0;
    m_flushPending = false;
    endResetModel();
}

ResultRow ResultModel::row(int index) const {
    const std::string_view packed = packedRow(index);
    return ResultRow{field(packed, 0), field(packed, 1), field(packed, 2), field(packed, 3),
                     binding(index)};
}

bool ResultModel::bindingOid(int row, snmp::Oid& out) const {
    PackedParts parts;
    if (!splitPacked(packedRow(row), parts)) {
        out.clear();
        return false;
    }
    BindingReader in(parts.binding);
    return in.oid(out) && !out.empty();
}

// The first byte is enough: even a count of 128 starts with 0x80, so only the count 0 starts with
// a zero byte.
bool ResultModel::hasBinding(int row) const {
    PackedParts parts;
    // A row without a binding holds the count 0 alone.
    return splitPacked(packedRow(row), parts) && !parts.binding.empty() &&
           parts.binding.front() != '\0';
}

snmp::VarBind ResultModel::binding(int row) const {
    snmp::VarBind out;
    PackedParts parts;
    if (!splitPacked(packedRow(row), parts)) {
        return out;
    }
    BindingReader in(parts.binding);
    // One part that fails drops the whole binding, so no name is returned with half a value.
    if (!in.oid(out.name) || out.name.empty() || !readValue(in, parts.value, out.value)) {
        return snmp::VarBind();
    }
    return out;
}

snmp::Value ResultModel::bindingValue(int row) const {
    PackedParts parts;
    if (!splitPacked(packedRow(row), parts)) {
        return snmp::Value();
    }
    BindingReader in(parts.binding);
    std::uint64_t count = 0;
    std::uint64_t sub = 0;
    if (!in.varint(count) || count == 0) {
        return snmp::Value();
    }
    // Steps over the name without building a list of it; only the place behind it matters.
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!in.varint(sub)) {
            return snmp::Value();
        }
    }
    snmp::Value v;
    if (!readValue(in, parts.value, v)) {
        return snmp::Value();
    }
    return v;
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
