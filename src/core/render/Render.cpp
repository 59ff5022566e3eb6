/*
 * Renders a variable binding as the texts of a result row. renderBinding puts them together from
 * oidText, typeText and valueText, and valueText chooses a format by the value's tag. Long OIDs
 * and byte strings are cut before they are formatted, which bounds the work and the text, while
 * the row's binding keeps the full value. No state is kept between calls.
 */
#include "Render.h"

#include <algorithm>

namespace orv {

QString oidText(const snmp::Oid& id) {
    const std::string dotted = snmp::oidToA(id);
    // The limit does not count the leading dot, so the result has up to 256 characters. The cut
    // may fall inside a number.
    const std::size_t n = std::min<std::size_t>(dotted.size(), kMaxOidChars);
    QString text;
    text.reserve(static_cast<int>(n) + 1);
    text += QLatin1Char('.');
    text += QLatin1String(dotted.data(), static_cast<int>(n));
    return text;
}

QString typeText(std::uint8_t tag) {
    switch (tag) {
        case snmp::kInteger:
            return QStringLiteral("INTEGER");
        case snmp::kBits:
            return QStringLiteral("BITS");
        case snmp::kOctetString:
            return QStringLiteral("OCTET STRING");
        case snmp::kNull:
            return QStringLiteral("NULL");
        case snmp::kObjectId:
            return QStringLiteral("OBJECT IDENTIFIER");
        case snmp::kSequence:
            return QStringLiteral("SEQUENCE");
        case snmp::kIpAddress:
            return QStringLiteral("IpAddress");
        case snmp::kCounter32:
            return QStringLiteral("Counter32");
        case snmp::kGauge32:
            return QStringLiteral("Gauge32");
        case snmp::kTimeTicks:
            return QStringLiteral("TimeTicks");
        case snmp::kOpaque:
            return QStringLiteral("Opaque");
        case snmp::kCounter64:
            return QStringLiteral("Counter64");
        case snmp::kUnsigned32:
            return QStringLiteral("Unsigned32");
        default:
            return QStringLiteral("UNEXPECTED TYPE");
    }
}

// Asks typeText itself, so that its switch stays the one list of known tags.
bool hasTypeText(std::uint8_t tag) {
    return typeText(tag) != QLatin1String("UNEXPECTED TYPE");
}

// Three characters for each byte, the last space included: the bytes 0A FF give "0A FF ", six
// characters.
QString hexDump(const char* bytes, int length) {
    static const char kDigits[] = "0123456789ABCDEF";
    QString out;
    out.resize(length * 3);
    QChar* p = out.data();
    for (int i = 0; i < length; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside kDigits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = QLatin1Char(kDigits[b >> 4]);
        *p++ = QLatin1Char(kDigits[b & 0x0F]);
        *p++ = QLatin1Char(' ');
    }
    return out;
}

// Ticks are hundredths of a second, and the fraction is dropped. 12345678 ticks are 123456 s: 1
// day leaves 37056 s, which is 10 hours, 17 minutes and 36 seconds.
QString timeTicksText(std::uint32_t ticks) {
    const std::uint32_t s = ticks / 100;
    const std::uint32_t days = s / 86400;
    const std::uint32_t r = s % 86400;
    const std::uint32_t hours = r / 3600;
    const std::uint32_t minutes = (r % 3600) / 60;
    const std::uint32_t seconds = r % 60;
    return QStringLiteral("%1 (%2 days, %3 hours, %4 minutes, %5 seconds)")
        .arg(ticks)
        .arg(days)
        .arg(hours)
        .arg(minutes)
        .arg(seconds);
}

namespace {

// The first 256 bytes of an octet-string value: the part that is tested and shown.
int renderedLength(const std::string& bytes) {
    return static_cast<int>(std::min<std::size_t>(bytes.size(), kOctetBufferSize));
}

QString octetStringText(const std::string& bytes) {
    const int length = renderedLength(bytes);
    if (length == 0) {
        return QString();
    }
    const char* data = bytes.data();
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // One byte outside 0x20 to 0x7F turns the whole value into hex: "Hi" with a line feed
        // shows as "48 69 0A ". Tabs, line breaks and UTF-8 letters beyond ASCII all have this
        // effect, but only within the part that is shown.
        if (b < 0x20 || b > 0x7F) {
            return hexDump(data, length);
        }
    }
    return QString::fromLatin1(data, length);
}

}  // namespace

QString valueText(const snmp::Value& v) {
    switch (v.type) {
        case snmp::kInteger:
            return QString::number(v.number);
        case snmp::kBits:
        case snmp::kSequence:
        case snmp::kOpaque:
            return hexDump(v.bytes.data(), renderedLength(v.bytes));
        case snmp::kOctetString:
            return octetStringText(v.bytes);
        case snmp::kObjectId:
            return oidText(v.object);
        case snmp::kIpAddress: {
            if (v.bytes.size() < 4) {
                // Too short for an address: show what came.
                return hexDump(v.bytes.data(), static_cast<int>(v.bytes.size()));
            }
            // Read as unsigned, so that 192 does not come out as -64. Bytes after the fourth are
            // ignored.
            const auto* b = reinterpret_cast<const unsigned char*>(v.bytes.data());
            return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        }
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kUnsigned32:
            return QString::number(v.unsigned32);
        case snmp::kTimeTicks:
            return timeTicksText(v.unsigned32);
        case snmp::kCounter64:
            return QString::number(static_cast<qulonglong>(v.counter64));
        // NULL and tags without a case have no value text; the Type column alone describes them.
        default:
            return QString();
    }
}

ResultRow renderBinding(const snmp::VarBind& binding, const QString& name) {
    // The order must match the fields of ResultRow: the first four are all QString, so a swap
    // would still compile.
    return ResultRow{oidText(binding.name), name, typeText(binding.value.type),
                     valueText(binding.value), binding};
}

}  // namespace orv
