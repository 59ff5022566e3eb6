/*
 * Builds the ordered list of folders to search and converts a folder list to and from the bytes
 * that are stored. The order matters to the load, where a later folder wins over an earlier one.
 */
#include "mib/MibFolders.h"

#include <QDir>

#include <cstdlib>

namespace orv::mib {

QStringList standardFolders(const QString& programMibDir) {
    QStringList folders;
    if (!programMibDir.isEmpty()) {
        folders << programMibDir;
    }
    // Without HOME the personal folder is left out.
    if (const char* home = std::getenv("HOME")) {
        folders << QString::fromLocal8Bit(home) + QStringLiteral("/.snmp/mibs");
    }
    folders << QStringLiteral("/usr/local/share/snmp/mibs")
            << QStringLiteral("/usr/share/snmp/mibs") << QStringLiteral("/usr/share/snmp/mibs/iana")
            << QStringLiteral("/usr/share/snmp/mibs/ietf");
    return folders;
}

QStringList searchFolders(const QString& programMibDir, const QStringList& userFolders) {
    QStringList folders;
    for (const QString& folder : standardFolders(programMibDir) + userFolders) {
        if (folder.isEmpty()) {
            continue;
        }
        // Cleaned before comparing, so "/a/mibs/" and "/a/mibs" count as one folder. Only the text
        // is compared; links are not resolved.
        const QString clean = QDir::cleanPath(folder);
        if (!folders.contains(clean)) {
            folders << clean;
        }
    }
    return folders;
}

QByteArray encodeFolderList(const QStringList& folders) {
    QByteArray data;
    for (const QString& folder : folders) {
        // An empty text would be a lone zero byte, which reads as the end of the list.
        if (folder.isEmpty()) {
            continue;
        }
        data += folder.toUtf8();
        data += '\0';
    }
    // "a" and "b" become a, 0, b, 0, 0; an empty list is one zero byte.
    data += '\0';
    return data;
}

QStringList decodeFolderList(const QByteArray& data) {
    QStringList folders;
    for (const QByteArray& part : data.split('\0')) {
        if (!part.isEmpty()) {
            folders << QString::fromUtf8(part);
        }
    }
    return folders;
}

}  // namespace orv::mib
