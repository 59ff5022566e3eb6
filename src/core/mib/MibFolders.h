// Where MIB modules are looked for: the standard folders, always read first,
// and the user's own folders after them, kept in the settings store.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv::mib {

// The folders every load reads, in this order: the program's own folder
// (`programMibDir`, left out when empty), ~/.snmp/mibs, then the system's:
// /usr/local/share/snmp/mibs, /usr/share/snmp/mibs and its iana and ietf
// subfolders.
QStringList standardFolders(const QString& programMibDir);

// The standard folders followed by the user's, each folder once (paths are
// cleaned; a repeated folder keeps its first place).
QStringList searchFolders(const QString& programMibDir, const QStringList& userFolders);

// The user's folders as a value of the settings store: a multi-string
// (REG_MULTI_SZ) of UTF-8 texts, each ended by a zero byte, and one more zero
// byte at the end.
inline constexpr quint32 kFolderListType = 7;
QByteArray encodeFolderList(const QStringList& folders);
// Reads such a value back; empty texts are skipped, a missing last zero byte
// is allowed.
QStringList decodeFolderList(const QByteArray& data);

}  // namespace orv::mib
