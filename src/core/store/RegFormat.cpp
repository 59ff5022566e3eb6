/*
 * Checks text by a decode-and-encode round trip and splits integers into bytes by shifting.
 */
#include "store/RegFormat.h"

#include <QString>

namespace orv::regformat {

bool isUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// 0x12345678 gives 78 56 34 12, and -1 gives FF FF FF FF.
QByteArray dwordData(qint32 value) {
    const auto v = static_cast<quint32>(value);
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
    return data;
}

}  // namespace orv::regformat
