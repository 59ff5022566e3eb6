// The rows of the result list, in the order in which they were added.
//
// Each row is kept as its four texts in UTF-8, each ended by a zero byte,
// followed by its binding in a compact form (see pack), packed back to back
// into large blocks, so that adding a row allocates nothing (but a new block
// now and then). Rows that stream in during a query reach the view in
// batches, at most one batch per frame, so the list is not laid out and
// painted once per row.
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QIcon>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    // batch. The bytes are copied.
    void stream(std::string_view packed);
    // A row as the list keeps it, into `out` (replacing what it held; its
    // room is reused): its four texts in UTF-8, each ended by a zero byte,
    // then its binding: the OID's number of sub-identifiers and the
    // sub-identifiers as varints (7 bits a byte, low bits first), the tag,
    // and the value the tag selects: INTEGER as a zigzag varint, Counter32,
    // Gauge32, TimeTicks, Unsigned32 and Counter64 as varints, OBJECT
    // IDENTIFIER as an OID, the bytes of any other tag as a varint of twice
    // their length and the bytes, or, when the bytes are the Value text
    // itself (printable text), the varint 1 alone. A row without a binding
    // (its name empty) holds the count 0 alone.
    static void pack(const ResultRow& row, std::string& out);
    static std::string pack(const ResultRow& row);
    // Shows every row that has been added.
    void flush();
    void clear();

    // The rows the list shows.
    int count() const { return m_shown; }
    // A row's texts and binding.
    ResultRow row(int index) const;
    // One text of a row: 0 OID, 1 Name, 2 Type, 3 Value.
    QString text(int row, int column) const;
    // A row's binding; an empty name for a row added without one.
    snmp::VarBind binding(int row) const;
    bool hasBinding(int row) const;
    // The OID of a row's binding into `out` (its room reused); false, and
    // `out` empty, for a row without a binding.
    bool bindingOid(int row, snmp::Oid& out) const;
    // The value of a row's binding (a NULL for a row without one).
    snmp::Value bindingValue(int row) const;
    // A row as it is kept (see pack).
    std::string_view packedRow(int row) const;
    std::vector<ResultRow> rows() const;

    // The picture every row carries.
    void setRowIcon(const QIcon& icon) { m_rowIcon = icon; }

    // Milliseconds between two batches of streamed rows.
    static constexpr int kBatchMs = 30;
    // The size of a block of rows (a larger row gets a block of its own).
    static constexpr std::size_t kBlockBytes = 1 << 20;

private:
    // Where a row lies: its block, and its bytes in it.
    struct Slot {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t size;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    void store(std::string_view packed);

    std::vector<Block> m_blocks;
    std::vector<Slot> m_slots;
    int m_shown = 0;
    bool m_flushPending = false;
    QElapsedTimer m_sinceFlush;
    QIcon m_rowIcon;
};

}  // namespace orv
