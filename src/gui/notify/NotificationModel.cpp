/*
 * Turns notifications into table text and keeps the result, so that data() only looks strings up.
 * sync() compares the store's running count of dropped notifications and its size with what the
 * model last saw, and from these finds how many rows leave at the top and how many join at the
 * bottom. Every change to m_rows happens between the matching begin and end calls, which attached
 * views need to stay in step.
 */
#include "notify/NotificationModel.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

#include "notify/NotificationStore.h"
#include "render/Render.h"

namespace orv {

namespace {

QString versionText(const notify::Notification& n) {
    QString text = n.version == snmp::Version::V1    ? QStringLiteral("SNMPv1")
                   : n.version == snmp::Version::V2c ? QStringLiteral("SNMPv2c")
                                                     : QStringLiteral("SNMPv3");
    if (n.kind == notify::NotificationKind::Inform) {
        text += QStringLiteral(" inform");
    }
    return text;
}

QString sourceText(const notify::Notification& n) {
    const QString address = QString::fromStdString(n.sourceAddress);
    // A colon means an IPv6 address, bracketed to set the port apart: ::1 with port 50000 gives
    // [::1]:50000.
    return address.contains(QLatin1Char(':'))
               ? QStringLiteral("[%1]:%2").arg(address).arg(n.sourcePort)
               : QStringLiteral("%1:%2").arg(address).arg(n.sourcePort);
}

// The MIB name of binding `i`, or its dotted OID.
QString bindingName(const notify::Notification& n, std::size_t i) {
    // The list of names may be shorter than the bindings or hold empty entries, so the index is
    // checked first.
    if (i < n.bindingNames.size() && !n.bindingNames[i].empty()) {
        return QString::fromStdString(n.bindingNames[i]);
    }
    return oidText(n.bindings[i].name);
}

}  // namespace

NotificationModel::NotificationModel(QObject* parent) : QAbstractTableModel(parent) {}

std::array<QString, NotificationModel::ColumnCount> NotificationModel::rowTexts(
    const notify::Notification& n) {
    std::array<QString, ColumnCount> texts;
    texts[Time] = QDateTime::fromMSecsSinceEpoch(n.receivedMs)
                      .toLocalTime()
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    texts[Source] = sourceText(n);
    texts[Version] = versionText(n);
    // SNMPv3 messages name a user where the earlier versions carry a community.
    texts[Sender] = QString::fromStdString(n.version == snmp::Version::V3 ? n.user : n.community);
    texts[Name] = !n.trapName.empty() ? QString::fromStdString(n.trapName)
                  : n.trapOid.empty() ? QString()
                                      : oidText(n.trapOid);
    // The notification's own objects: sysUpTime.0 and snmpTrapOID.0 are
    // shown in the other columns.
    QStringList bindings;
    // Counts by index because bindings and their names are matched by position; skipped entries
    // must not shift it.
    for (std::size_t i = 0; i < n.bindings.size(); ++i) {
        const snmp::Oid& name = n.bindings[i].name;
        if (name == notify::oids::kSysUpTime0 || name == notify::oids::kSnmpTrapOid0) {
            continue;
        }
        bindings << bindingName(n, i) + QStringLiteral(" = ") + valueText(n.bindings[i].value);
    }
    texts[Bindings] = bindings.join(QStringLiteral("; "));
    return texts;
}

void NotificationModel::reset(const notify::NotificationStore& store) {
    beginResetModel();
    m_rows.clear();
    for (const notify::Notification& n : store.all()) {
        m_rows.push_back(rowTexts(n));
    }
    m_dropped = store.dropped();
    endResetModel();
}

void NotificationModel::sync(const notify::NotificationStore& store) {
    // A count below the last one seen would wrap round in unsigned subtraction; it gives 0 here
    // and leads to the reset below.
    const std::size_t newlyDropped =
        store.dropped() >= m_dropped ? static_cast<std::size_t>(store.dropped() - m_dropped) : 0;
    // More may have been dropped than there are rows: with 100 rows and 250 dropped, all 100
    // leave.
    const std::size_t leaving = std::min(newlyDropped, m_rows.size());
    // With 100 rows of which 10 leave, 90 stay; a store holding only 40 must have been cleared.
    if (store.dropped() < m_dropped || store.size() < m_rows.size() - leaving) {
        // Cleared since (fewer kept than the rows that stay): shown afresh.
        reset(store);
        return;
    }
    if (leaving > 0) {
        // The last row is inclusive, hence the -1.
        beginRemoveRows({}, 0, static_cast<int>(leaving) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(leaving));
        endRemoveRows();
    }
    m_dropped = store.dropped();
    // With the dropped rows gone, row and store positions agree again. If 90 rows are left and the
    // store holds 100, entries 90 to 99 are added.
    const std::size_t first = m_rows.size();
    if (store.size() > first) {
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(store.size()) - 1);
        for (std::size_t i = first; i < store.size(); ++i) {
            m_rows.push_back(rowTexts(store.at(i)));
        }
        endInsertRows();
    }
}

int NotificationModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int NotificationModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NotificationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) {
        return {};
    }
    // The tooltip repeats the text, so that a cell too narrow for it can still be read.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return m_rows[static_cast<std::size_t>(index.row())]
                     [static_cast<std::size_t>(index.column())];
    }
    return {};
}

QVariant NotificationModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // In the order of the Column enum, whose values index this array.
    static const char* const kHeaders[] = {"Time",           "Source",       "Version",
                                           "Community/User", "Notification", "Bindings"};
    if (section < 0 || section >= ColumnCount) {
        return {};
    }
    return QString::fromLatin1(kHeaders[section]);
}

}  // namespace orv
