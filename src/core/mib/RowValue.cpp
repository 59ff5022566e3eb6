/*
 * Rebuilds an SNMP value from the type and value texts of a result row. valueOfRow finds the tag
 * whose typeText equals the type, then reads the value text in the way that tag calls for: as a
 * number, a dotted OID or address, a hex dump or plain characters. The helpers return nothing for
 * text that does not have their form, and valueOfRow passes that on, so a half-read value never
 * reaches the caller.
 */
#include "mib/RowValue.h"

#include <QStringList>

#include "render/Render.h"

namespace orv::mib {

namespace {

// Takes capitals only, so a text with lower-case hex digits does not count as a dump.
int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return c.unicode() - '0';
    }
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
        return c.unicode() - 'A' + 10;
    }
    return -1;
}

// The bytes of a hex dump ("XX " for every byte); nothing when the text is not one.
std::optional<std::string> bytesOfDump(const QString& text) {
    // Three characters stand for each byte, the last one included, so "0A FF " with its final
    // space gives the bytes 10 and 255 while "0A FF" is refused. An empty text passes and gives
    // zero bytes, not nothing.
    if (text.size() % 3 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size() / 3));
    for (int i = 0; i < text.size(); i += 3) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0 || text[i + 2] != QLatin1Char(' ')) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// True for an empty string, which valueOfRow relies on to accept an empty octet string. The range
// takes in 0x7F.
bool isPrintable(const std::string& bytes) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<snmp::Oid> oidOfText(const QString& text) {
    QString dotted = text;
    if (dotted.startsWith(QLatin1Char('.'))) {
        dotted.remove(0, 1);
    }
    // Reached by an empty text and by a lone dot.
    if (dotted.isEmpty()) {
        return std::nullopt;
    }
    snmp::Oid id;
    for (const QString& part : dotted.split(QLatin1Char('.'))) {
        bool ok = false;
        const uint sub = part.toUInt(&ok, 10);
        // An empty part, as in "1..3" or "1.3.", is refused before its first character is read.
        // The digit check turns away a leading sign or blank, which toUInt could let through;
        // toUInt itself refuses anything above 4294967295.
        if (!ok || part.isEmpty() || !part[0].isDigit()) {
            return std::nullopt;
        }
        id.push_back(sub);
    }
    return id;
}

std::optional<snmp::Value> valueOfRow(const QString& type, const QString& text) {
    static const std::uint8_t kTags[] = {
        snmp::kInteger,  snmp::kBits,      snmp::kOctetString, snmp::kNull,    snmp::kObjectId,
        snmp::kSequence, snmp::kIpAddress, snmp::kCounter32,   snmp::kGauge32, snmp::kTimeTicks,
        snmp::kOpaque,   snmp::kCounter64, snmp::kUnsigned32};
    snmp::Value v;
    bool known = false;
    for (std::uint8_t tag : kTags) {
        if (typeText(tag) == type) {
            v.type = tag;
            known = true;
            break;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    bool ok = false;
    switch (v.type) {
        case snmp::kInteger:
            v.number = text.toInt(&ok, 10);
            break;
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
            v.unsigned32 = text.toUInt(&ok, 10);
            break;
        case snmp::kTimeTicks:
            // "t (d days, h hours, m minutes, s seconds)"
            v.unsigned32 = text.section(QLatin1Char(' '), 0, 0).toUInt(&ok, 10);
            break;
        case snmp::kCounter64:
            v.counter64 = text.toULongLong(&ok, 10);
            break;
        case snmp::kNull:
            ok = text.isEmpty();
            break;
        case snmp::kObjectId:
            if (auto id = oidOfText(text)) {
                v.object = *id;
                ok = true;
            }
            break;
        case snmp::kIpAddress: {
            const QStringList parts = text.split(QLatin1Char('.'));
            if (parts.size() == 4) {
                ok = true;
                for (const QString& part : parts) {
                    bool partOk = false;
                    const uint b = part.toUInt(&partOk, 10);
                    // Once false, ok stays false for the remaining parts. Bytes are still appended
                    // then, but the value is dropped at the end.
                    ok = ok && partOk && b <= 255;
                    v.bytes += static_cast<char>(b);
                }
            } else if (auto bytes = bytesOfDump(text)) {
                // Fewer than four bytes show as a dump.
                v.bytes = *bytes;
                ok = true;
            }
            break;
        }
        case snmp::kOctetString: {
            // Printable bytes show as themselves, never as a dump.
            auto bytes = bytesOfDump(text);
            // "00 FF " is read as two bytes. "41 42 " would decode to the printable "AB", which
            // would have been shown as AB, so it is taken as the six characters it consists of. An
            // empty text also goes to the other branch and gives an empty string.
            if (bytes && !bytes->empty() && !isPrintable(*bytes)) {
                v.bytes = *bytes;
                ok = true;
            } else {
                const QByteArray latin1 = text.toLatin1();
                v.bytes.assign(latin1.constData(), static_cast<std::size_t>(latin1.size()));
                // A character outside Latin-1 is lost in toLatin1, and comparing the text
                // converted back catches that. Without it, a substitute such as "?" would pass as
                // printable.
                ok = isPrintable(v.bytes) && QString::fromLatin1(latin1) == text;
            }
            break;
        }
        default:  // BITS, SEQUENCE, Opaque: always a dump
            if (auto bytes = bytesOfDump(text)) {
                v.bytes = *bytes;
                ok = true;
            }
            break;
    }
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

}  // namespace orv::mib
