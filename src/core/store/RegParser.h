// Reads the text of a settings file (a registry export, "REGEDIT4") into its
// key sections and values, in file order. Lines end with LF or CR LF; the
// file is UTF-8 text (a byte order mark is skipped) without control
// characters other than tabs. Blank lines and lines starting with ";" are
// skipped. A key line is "[HKEY_CURRENT_USER\...]"; a value line is
// "name"=data or @=data (the unnamed value), where data is a quoted text
// (REG_SZ), dword:XXXXXXXX, hex:... (REG_BINARY) or hex(T):... (type T), the
// hex bytes separated by commas and continued after a trailing backslash.
// Deleting keys or values ("[-...]", "=-") is refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "store/RegFormat.h"

namespace orv {

class RegParser {
public:
    // One value line.
    struct Entry {
        QString name;  // empty for the unnamed value
        RegValue value;
    };
    // One key line and the value lines that follow it.
    struct Section {
        QStringList names;  // the key path split at the backslashes, root first
        QVector<Entry> entries;
    };
    // What a file holds, or where it went wrong.
    struct Result {
        bool ok = false;
        int errorLine = 0;          // 1-based line of the first error
        QString errorReason;        // what is wrong with it, in words
        QVector<Section> sections;  // in file order; empty on error
    };

    static Result parse(const QByteArray& bytes);

private:
    RegParser() = default;

    bool run(const QByteArray& bytes);
    bool fail(int line, const char* why);
    bool failHere(const char* why) { return fail(lineNumber(), why); }
    int lineNumber() const { return m_index + 1; }

    bool splitLines(const QByteArray& bytes);
    bool checkHeader();
    bool parseKeyLine(const QString& line);
    bool parseValueLine(const QString& line);
    bool parseValueName(const QString& line, QString* name, int* pos);
    bool parseData(const QString& rest, RegValue* value);
    bool parseString(const QString& rest, RegValue* value);
    bool parseDword(const QString& rest, RegValue* value);
    bool parseHex(const QString& rest, RegValue* value);
    bool parseHexType(const QString& rest, quint32* type, int* pos);
    bool parseHexBytes(const QString& first, QByteArray* data);

    QStringList m_lines;
    int m_index = 0;  // the line being read, 0-based
    Result m_result;
};

}  // namespace orv
