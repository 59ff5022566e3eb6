// The pieces of the settings file's text form that its reader (RegParser) and
// its writer (RegStore) share: the value types, the header line, and the
// tests and encodings both apply.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace orv {

// Value types, numbered as in the registry. Any other number is kept as well.
enum RegType : quint32 {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
};

// A value as stored: its type number and its data bytes.
struct RegValue {
    quint32 type = kRegNone;
    QByteArray data;
};

namespace regformat {

// The first line of every settings file.
inline constexpr char kHeader[] = "REGEDIT4";
// The root of every key path in the file.
inline constexpr char kRootName[] = "HKEY_CURRENT_USER";

// A control character other than a tab: never part of a line of the file.
inline bool isControl(char16_t c) {
    return c < 0x20 && c != u'\t';
}

// Whether the bytes are UTF-8 text that reads back as the same bytes.
bool isUtf8(const QByteArray& bytes);

// The data of a REG_DWORD: four bytes, little-endian.
QByteArray dwordData(qint32 value);

}  // namespace regformat

}  // namespace orv
