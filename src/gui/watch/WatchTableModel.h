// The table of a Watch window: one row per watched object with its name, its
// last value, the change since the answer before, the rate and the number of
// polls without a value (the last reason as the cell's tooltip and
// accessible description). Reads the window's samples; told to refresh once
// per poll.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace orv::watch {
class WatchData;
}

namespace orv {

class WatchTableModel : public QAbstractTableModel {
public:
    enum Column { Name, LastValue, Change, Rate, Errors, ColumnCount };

    WatchTableModel(const watch::WatchData& data, QStringList names, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Rates of interface octet counters in bits per second (else octets).
    void setBitsPerSecond(bool on);
    // The samples changed: every cell is read again.
    void refresh();

private:
    QString text(int row, int column) const;

    const watch::WatchData& m_data;
    QStringList m_names;
    bool m_bits = true;
};

}  // namespace orv
