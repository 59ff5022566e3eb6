/*
 * Files each row of the flat result list under a table, row and column, and tells the views about
 * it in batches. New source rows lead to schedule(), whose timer runs takeSlice(); that feeds
 * take() one row at a time and ends with publish(). Cells hold source row numbers rather than
 * values, so data() reads the text from the source on demand. The view knows the first m_shown
 * rows of the current table; rows stored behind them stay unseen until publish() announces them.
 */
#include "results/TableModel.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "mib/MibTree.h"
#include "render/Render.h"
#include "results/ResultModel.h"

namespace orv {

namespace {

// True only when something follows the prefix: an id equal to it gives false. The size test comes
// first because std::equal would otherwise read past the end of a shorter id.
bool startsWith(const snmp::Oid& id, const snmp::Oid& prefix) {
    return id.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), id.begin());
}

}  // namespace

TableModel::TableModel(ResultModel* source, const mib::MibTree& mibTree, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_mibTree(mibTree) {
    // Rows are taken by position, from m_taken upwards, and cells keep those positions. This holds
    // as long as the source appends rows or resets as a whole.
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] { schedule(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] { reset(); });
}

int TableModel::rowCount(const QModelIndex& parent) const {
    // The announced count, not rows.size(): between take() and publish() the table can hold more
    // rows than the view has been told of.
    return parent.isValid() || m_current < 0 ? 0 : m_shown;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || m_current < 0) {
        return 0;
    }
    return static_cast<int>(m_tables[static_cast<std::size_t>(m_current)].headers.size());
}

namespace {

// A value's sort key: its number for the numeric types, else its text.
QVariant valueKey(const ResultModel& source, int row) {
    // Numbers are compared as numbers, so 9 sorts before 10, where their texts would sort the
    // other way. The unsigned types keep their full range as qulonglong.
    const snmp::Value v = source.bindingValue(row);
    switch (v.type) {
        case snmp::kInteger:
            return QVariant(static_cast<qlonglong>(v.number));
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
        case snmp::kTimeTicks:
            return QVariant(static_cast<qulonglong>(v.unsigned32));
        case snmp::kCounter64:
            return QVariant(static_cast<qulonglong>(v.counter64));
        default:
            return source.text(row, 3);
    }
}

}  // namespace

QString TableModel::plainRowsName() {
    return QStringLiteral("Rows in no table");
}

QString TableModel::indexText(const Table& table, const Row& row) const {
    // The index as net-snmp writes it in an instance's name
    // ("IF-MIB::ifDescr.1" gives "1", a string index comes quoted): the name
    // of any cell of the row, after its column's label.
    if (table.mib.known) {
        // One filled cell is enough, since the cells of a row share its index; the loop ends at
        // the first one even if its name does not parse. In "IF-MIB::ifDescr.1" the "::" is at 6,
        // so the dot is sought from 8 and found at 15.
        for (const int cell : row.cells) {
            if (cell < 0) {
                continue;
            }
            const QString name = m_source->text(cell, 1);
            const int module = name.indexOf(QLatin1String("::"));
            const int dot = name.indexOf(QLatin1Char('.'), module < 0 ? 0 : module + 2);
            if (module >= 0 && dot >= 0) {
                return name.mid(dot + 1);
            }
            break;
        }
    }
    // Without the MIB: the index's sub-identifiers.
    return QString::fromStdString(snmp::oidToA(row.index));
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || m_current < 0 || index.row() >= m_shown) {
        return QVariant();
    }
    const Table& table = m_tables[static_cast<std::size_t>(m_current)];
    const Row& row = table.rows[static_cast<std::size_t>(index.row())];
    if (role != Qt::DisplayRole && role != SortRole) {
        return QVariant();
    }
    if (table.plain) {
        // A plain row's position is its order in the list, so sorting by the first column restores
        // that order; the other columns sort by their text.
        if (role == SortRole && index.column() == 0) {
            return index.row();
        }
        return m_source->text(row.cells[0], index.column());
    }
    if (index.column() == 0) {
        // Rows are kept in index order, so the row number serves as the key. Index 2 thus comes
        // before 10, which the index text would not give.
        return role == SortRole ? QVariant(index.row()) : QVariant(indexText(table, row));
    }
    // Model column 0 is the index, so the cells start one column later: column 3 reads cells[2].
    const int cell = row.cells[static_cast<std::size_t>(index.column() - 1)];
    if (cell < 0) {
        return role == SortRole ? QVariant() : QVariant(QString());
    }
    return role == SortRole ? valueKey(*m_source, cell) : QVariant(m_source->text(cell, 3));
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || m_current < 0 || section < 0 || section >= columnCount()) {
        return QVariant();
    }
    const Table& table = m_tables[static_cast<std::size_t>(m_current)];
    if (role == Qt::DisplayRole) {
        return table.headers[section];
    }
    if (role == Qt::ToolTipRole && section == 0 && !table.plain && !table.mib.indexes.empty()) {
        QStringList names;
        for (const std::string& name : table.mib.indexes) {
            names << QString::fromStdString(name);
        }
        return QStringLiteral("INDEX { %1 }").arg(names.join(QLatin1String(", ")));
    }
    return QVariant();
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString TableModel::tableName(int table) const {
    if (table < 0 || table >= tableCount()) {
        return QString();
    }
    return m_tables[static_cast<std::size_t>(table)].name;
}

void TableModel::setCurrentTable(int table) {
    if (table < -1 || table >= tableCount() || table == m_current) {
        return;
    }
    // The reset makes the view read everything anew, so m_shown can jump to the table's full size
    // and the pending span of changed rows is dropped; its row numbers belong to the table just
    // left.
    beginResetModel();
    m_chosen = true;
    m_current = table;
    m_shown =
        table < 0 ? 0 : static_cast<int>(m_tables[static_cast<std::size_t>(table)].rows.size());
    m_dirtyFirst = m_dirtyLast = -1;
    endResetModel();
}

// Turning it off leaves a posted timer running, which then finds m_active false and takes nothing.
// Turning it on goes on from m_taken, so rows already filed are not taken twice.
void TableModel::setActive(bool active) {
    m_active = active;
    if (active) {
        schedule();
    }
}

bool TableModel::isComplete() const {
    return m_taken >= m_source->count();
}

int TableModel::sourceRow(const QModelIndex& index) const {
    if (!index.isValid() || m_current < 0 || index.row() >= m_shown) {
        return -1;
    }
    if (index.column() == 0 && !m_tables[static_cast<std::size_t>(m_current)].plain) {
        return -1;
    }
    const Table& table = m_tables[static_cast<std::size_t>(m_current)];
    const Row& row = table.rows[static_cast<std::size_t>(index.row())];
    return table.plain ? row.cells[0] : row.cells[static_cast<std::size_t>(index.column() - 1)];
}

void TableModel::reset() {
    beginResetModel();
    m_tables.clear();
    m_tableOfEntry.clear();
    m_lastColumn.clear();
    // These are positions in m_tables and would point into the emptied vector, so they go with it.
    // m_scheduled stays: a timer already posted still fires and clears it itself.
    m_lastTable = m_lastPosition = -1;
    m_plainTable = -1;
    m_chosen = false;
    m_taken = 0;
    m_current = -1;
    m_shown = 0;
    m_dirtyFirst = m_dirtyLast = -1;
    m_tablesAdded = false;
    endResetModel();
    emit tablesChanged();
}

void TableModel::schedule() {
    if (!m_active || m_scheduled || isComplete()) {
        return;
    }
    // One timer at most is pending, so a burst of rowsInserted signals ends in one slice. The zero
    // delay returns to the event loop first, which lets input and painting run between slices.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        if (m_active) {
            takeSlice();
        }
    });
}

void TableModel::takeSlice() {
    QElapsedTimer clock;
    clock.start();
    const int total = m_source->count();
    while (m_taken < total) {
        take(m_taken++);
        // The clock is read only at multiples of 64 rows, to keep its cost off each row; a slice
        // can therefore run somewhat past kSliceMs.
        if ((m_taken & 63) == 0 && clock.elapsed() >= kSliceMs) {
            break;
        }
    }
    // Published before completed() is emitted, so that a listener finds the rows already in the
    // model.
    publish();
    if (isComplete()) {
        emit completed();
    } else {
        schedule();
    }
}

bool TableModel::locate(const snmp::Oid& instance, int& table, int& column) {
    // Consecutive instances of one column share the prefix of entry and column, so the MIB lookup
    // and the search for the column are skipped for them.
    if (m_lastTable >= 0 && startsWith(instance, m_lastColumn)) {
        table = m_lastTable;
        column = m_lastPosition;
        return true;
    }
    mib::MibTable mib;
    if (!m_mibTree.findTable(instance, mib) && !m_mibTree.guessTable(instance, mib)) {
        return false;
    }
    const auto found = m_tableOfEntry.find(mib.entry);
    if (found != m_tableOfEntry.end()) {
        table = found->second;
    } else {
        Table added;
        added.name = QString::fromStdString(mib.name);
        added.headers << QStringLiteral("Index");
        for (const mib::MibColumn& c : mib.columns) {
            added.columns.push_back(c.subId);
            added.headers << QString::fromStdString(c.label);
        }
        // The columns are read before this move empties mib. For the same reason the map key below
        // is taken from the stored table, not from mib.
        added.mib = std::move(mib);
        table = addTable(std::move(added));
        m_tableOfEntry.emplace(m_tables[static_cast<std::size_t>(table)].mib.entry, table);
    }
    // Taken only after addTable(), which can reallocate m_tables and leave earlier references
    // dangling.
    const Table& t = m_tables[static_cast<std::size_t>(table)];
    // The sub-identifier right after the entry is the column. With an entry of 9 sub-identifiers
    // it is instance[9], the cached prefix is the first 10, and the index starts at position 10.
    const std::uint32_t subId = instance[t.mib.entry.size()];
    const auto at = std::find(t.columns.begin(), t.columns.end(), subId);
    column =
        at != t.columns.end() ? static_cast<int>(at - t.columns.begin()) : addColumn(table, subId);
    m_lastColumn.assign(instance.begin(), instance.begin() + t.mib.entry.size() + 1);
    m_lastTable = table;
    m_lastPosition = column;
    return true;
}

int TableModel::addTable(Table table) {
    m_tables.push_back(std::move(table));
    // Only noted here; publish() emits tablesChanged() once for the tables found in a slice.
    m_tablesAdded = true;
    return static_cast<int>(m_tables.size()) - 1;
}

void TableModel::takePlain(int sourceRow) {
    if (m_plainTable < 0) {
        Table plain;
        plain.plain = true;
        plain.name = plainRowsName();
        for (int c = 0; c < m_source->columnCount(); ++c) {
            plain.headers << m_source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        m_plainTable = addTable(std::move(plain));
    }
    // The list's order: always appended.
    m_tables[static_cast<std::size_t>(m_plainTable)].rows.push_back(Row{{}, {sourceRow}});
}

int TableModel::addColumn(int table, std::uint32_t subId) {
    // A column the MIB does not name as accessible, yet the agent answered it.
    Table& t = m_tables[static_cast<std::size_t>(table)];
    const int position = static_cast<int>(t.columns.size());
    const bool shown = table == m_current;
    if (shown) {
        // Announced at once, unlike appended rows, because columnCount() reads the headers
        // directly and has no separate count of what the view knows. With 5 columns the new one
        // has position 5 and model column 6, after the index.
        beginInsertColumns(QModelIndex(), position + 1, position + 1);
    }
    t.columns.push_back(subId);
    t.headers << QString::number(subId);
    // Each row keeps one cell per column, which data() and take() rely on when they index cells
    // without a check.
    for (Row& row : t.rows) {
        row.cells.push_back(-1);
    }
    if (shown) {
        endInsertColumns();
    }
    return position;
}

void TableModel::take(int sourceRow) {
    int table = -1;
    int column = -1;
    if (!m_source->bindingOid(sourceRow, m_scratch) || !locate(m_scratch, table, column)) {
        m_lastTable = -1;
        takePlain(sourceRow);
        return;
    }
    Table& t = m_tables[static_cast<std::size_t>(table)];
    const auto indexStart = m_scratch.begin() + static_cast<std::ptrdiff_t>(t.mib.entry.size() + 1);
    const snmp::Oid index(indexStart, m_scratch.end());
    std::size_t at = t.rows.size();
    bool exists = false;
    // An index above the last one is appended without a search, the usual case while a walk fills
    // its first column. Otherwise a binary search finds the row or the place that keeps the order.
    if (!t.rows.empty() && !(t.rows.back().index < index)) {
        const auto pos =
            std::lower_bound(t.rows.begin(), t.rows.end(), index,
                             [](const Row& row, const snmp::Oid& key) { return row.index < key; });
        at = static_cast<std::size_t>(pos - t.rows.begin());
        exists = pos != t.rows.end() && pos->index == index;
    }
    const bool shown = table == m_current;
    if (!exists) {
        Row row{index, std::vector<int>(t.columns.size(), -1)};
        // An insertion among the rows the view knows would shift them, so it is announced now.
        // With m_shown at 10, a row at 3 is announced and m_shown becomes 11, while a row at 10
        // waits for publish().
        const bool known = shown && static_cast<int>(at) < m_shown;
        if (known) {
            beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
        }
        t.rows.insert(t.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
        if (known) {
            ++m_shown;
            endInsertRows();
        }
    }
    t.rows[at].cells[static_cast<std::size_t>(column)] = sourceRow;
    if (shown && exists && static_cast<int>(at) < m_shown) {
        const int r = static_cast<int>(at);
        // Later columns of a walk fill rows already shown. Their numbers widen one span, so rows 4
        // and 9 lead to a single dataChanged for 4 to 9 instead of a signal per cell.
        m_dirtyFirst = m_dirtyFirst < 0 ? r : std::min(m_dirtyFirst, r);
        m_dirtyLast = std::max(m_dirtyLast, r);
    }
}

void TableModel::publish() {
    // Until the user chooses, the first table is shown, and the rows in no
    // table only while there is no table.
    int first = -1;
    for (int t = 0; t < tableCount() && first < 0; ++t) {
        if (!m_tables[static_cast<std::size_t>(t)].plain) {
            first = t;
        }
    }
    const bool byDefault =
        !m_chosen && (m_current < 0 || (m_current == m_plainTable && first >= 0));
    if (byDefault && (first >= 0 || m_plainTable >= 0)) {
        setCurrentTable(first >= 0 ? first : m_plainTable);
        // setCurrentTable() marks the table as chosen; this was the default, so the mark is taken
        // back and a plain table can still give way to the first real one.
        m_chosen = false;
    } else if (m_current >= 0) {
        const int total =
            static_cast<int>(m_tables[static_cast<std::size_t>(m_current)].rows.size());
        if (m_dirtyFirst >= 0) {
            emit dataChanged(index(m_dirtyFirst, 0), index(m_dirtyLast, columnCount() - 1));
        }
        if (m_shown < total) {
            // The rows behind the known ones go out as one insertion: with 40 known and 64 stored,
            // rows 40 to 63.
            beginInsertRows(QModelIndex(), m_shown, total - 1);
            m_shown = total;
            endInsertRows();
        }
    }
    m_dirtyFirst = m_dirtyLast = -1;
    // Emitted last, so that a listener reading currentTable() gets the table settled on above.
    if (m_tablesAdded) {
        m_tablesAdded = false;
        emit tablesChanged();
    }
}

}  // namespace orv
