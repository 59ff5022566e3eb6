/*
 * Presents the window's WatchData as a read-only table. Rows map one to one to the series, and a
 * cell is worked out from its series when a view asks for it. The data is held by reference, so it
 * has to stay alive while the model is read, and since only dataChanged is signalled, the number
 * of series must not change.
 */
#include "watch/WatchTableModel.h"

#include "watch/WatchSeries.h"

namespace orv {

namespace {

QString numberText(double n) {
    // Whole numbers without decimals, others with up to three.
    if (n == static_cast<double>(static_cast<qint64>(n))) {
        return QString::number(static_cast<qint64>(n));
    }
    // Exactly three digits are written: 2.5 becomes 2.500 and 0.0004 becomes 0.000.
    return QString::number(n, 'f', 3);
}

}  // namespace

WatchTableModel::WatchTableModel(const watch::WatchData& data, QStringList names, QObject* parent)
    : QAbstractTableModel(parent), m_data(data), m_names(std::move(names)) {}

int WatchTableModel::rowCount(const QModelIndex& parent) const {
    // A table cell has no children, so a valid parent gets no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_data.series().size());
}

int WatchTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case Name:
            return QStringLiteral("Name");
        case LastValue:
            return QStringLiteral("Last value");
        case Change:
            return QStringLiteral("Change");
        case Rate:
            return QStringLiteral("Rate");
        case Errors:
            return QStringLiteral("Errors");
        default:
            return QVariant();
    }
}

QVariant WatchTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return QVariant();
    }
    const watch::Series& series = m_data.series()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            // The reason is offered as long as failures() is above zero, whether or not the latest
            // poll was answered.
            if (index.column() == Errors && series.failures() > 0) {
                return series.lastFailure();
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            if (index.column() != Name && index.column() != LastValue) {
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            }
            return QVariant();
        default:
            return QVariant();
    }
}

QString WatchTableModel::text(int row, int column) const {
    const watch::Series& series = m_data.series()[static_cast<std::size_t>(row)];
    // Null until the object has answered once; its value, change and rate cells are blank until
    // then.
    const watch::Sample* last = series.lastAnswer();
    switch (column) {
        case Name:
            return row < m_names.size() ? m_names[row] : QString();
        case LastValue:
            if (!last) {
                return QString();
            }
            return watch::rawValueText(last->value());
        case Change:
            // A missing change leaves the cell blank, while a change of zero shows 0.
            return last && last->change ? numberText(*last->change) : QString();
        case Rate: {
            if (!last || !last->rate) {
                return QString();
            }
            // The rate is known to be set here, and shownRate() must then hold a value too.
            if (m_bits && series.bitsPerSecond()) {
                return QString::number(*series.shownRate(*last), 'f', 1) + QStringLiteral(" bit/s");
            }
            return QString::number(*last->rate, 'f', 1) + QStringLiteral(" /s");
        }
        case Errors:
            return QString::number(series.failures());
        default:
            return QString();
    }
}

void WatchTableModel::setBitsPerSecond(bool on) {
    m_bits = on;
    refresh();
}

void WatchTableModel::refresh() {
    // Without rows there is no valid corner index to name in the signal.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

}  // namespace orv
