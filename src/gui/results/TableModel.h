// The table view's model: the rows of the result list arranged as the
// conceptual tables they lie in, one table at a time. A row of the model is
// one index of the table, with the index text first and then one cell per
// column, as net-snmp's MIB tree names the table, its columns and the index;
// a table the MIB does not describe is found by its shape, its columns titled
// by their sub-identifiers and its index written as sub-identifiers. Cells the
// list does not hold are empty. The rows that lie in no table (scalars, a
// whole-tree walk's mixture) form one more choice, shown as the list shows them.
//
// The list's rows are taken in on the UI thread, in slices of a few
// milliseconds, and only while the model is active (its view is shown), so a
// walk costs nothing more while the table view is hidden and the window
// stays responsive while a long list is taken in.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

#include "mib/MibTable.h"
#include "snmp/Oid.h"

namespace orv::mib {
class MibTree;
}

namespace orv {

class ResultModel;

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The tables are looked up in `mibTree`, which outlives the model.
    TableModel(ResultModel* source, const mib::MibTree& mibTree, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The key that sorting by a column uses: numbers for numeric values, the
    // index's place for the index column, the text otherwise.
    static constexpr int SortRole = Qt::UserRole;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The tables found so far, in the order in which the list first shows them;
    // the rows in no table are one of them, named plainRowsName().
    int tableCount() const { return static_cast<int>(m_tables.size()); }
    QString tableName(int table) const;
    static QString plainRowsName();
    // The table shown, -1 while there is none; the first table found becomes
    // the current one.
    int currentTable() const { return m_current; }
    void setCurrentTable(int table);

    // Active: the list's rows are taken in as they come.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Every row of the list has been taken in.
    bool isComplete() const;
    // The list's row behind a cell; -1 for the index column and for a cell the
    // list does not hold.
    int sourceRow(const QModelIndex& index) const;

    // Milliseconds of one slice of taking in rows.
    static constexpr int kSliceMs = 8;

signals:
    // A table was found, or they all went with the list's rows.
    void tablesChanged();
    // Every row of the list has been taken in.
    void completed();

private:
    struct Row {
        snmp::Oid index;
        std::vector<int> cells;  // the list's row per column, -1 where none
    };
    struct Table {
        bool plain = false;  // the rows in no table: one cell, the list's row
        mib::MibTable mib;
        QString name;
        std::vector<std::uint32_t> columns;  // the column sub-identifiers shown
        QStringList headers;                 // "Index", then the column labels
        std::vector<Row> rows;               // by index
    };

    void reset();
    void schedule();
    void takeSlice();
    void take(int sourceRow);
    // The table and the column position of an instance; false when it lies in none.
    bool locate(const snmp::Oid& instance, int& table, int& column);
    int addColumn(int table, std::uint32_t subId);
    int addTable(Table table);
    void takePlain(int sourceRow);
    void publish();
    QString indexText(const Table& table, const Row& row) const;

    ResultModel* m_source;
    const mib::MibTree& m_mibTree;
    std::vector<Table> m_tables;
    std::map<snmp::Oid, int> m_tableOfEntry;
    // The column of the last instance taken in: most rows of a walk follow it.
    snmp::Oid m_lastColumn;
    int m_lastTable = -1;
    int m_lastPosition = -1;
    int m_plainTable = -1;
    bool m_chosen = false;  // the current table was chosen, not taken by default
    snmp::Oid m_scratch;

    int m_taken = 0;  // rows of the list taken in
    int m_current = -1;
    int m_shown = 0;  // rows of the current table the view knows of
    int m_dirtyFirst = -1;
    int m_dirtyLast = -1;
    bool m_tablesAdded = false;
    bool m_active = false;
    bool m_scheduled = false;
};

}  // namespace orv
