/*
 * Converts between a value as the user types it and the SNMP value that is sent or was received.
 * readSetEntry goes from text to value: it checks the object and type, fetches the object's MIB
 * syntax, brings hex into one form, has MibTree::parseValue read the text (Opaque bytes are
 * decoded here instead), and tests the result against the MIB's ranges. entryOf goes the other way
 * and fills an entry from a value, while describeValue makes a text for display only. The table
 * kTypes ties both the type names offered and the letters passed to the parser together.
 */
#include "set/SetEntry.h"

#include <QRegularExpression>

#include "mib/MibTree.h"
#include "render/Render.h"

namespace orv {

namespace {

struct TypeForm {
    const char* name;
    char form;  // net-snmp's letter of the type (snmp_add_var)
};

// The order matters, because setTypeNames() hands out the names in this order. The names are also
// compared letter by letter with SetEntry::typeName and, in readSetEntry, with the MIB's own type
// name, so a changed spelling here breaks those matches.
constexpr TypeForm kTypes[] = {
    {"INTEGER", 'i'},           {"Integer32", 'i'},    {"Unsigned32", 'u'}, {"Gauge32", 'u'},
    {"Counter32", 'c'},         {"Counter64", 'C'},    {"TimeTicks", 't'},  {"IpAddress", 'a'},
    {"OBJECT IDENTIFIER", 'o'}, {"OCTET STRING", 's'}, {"Opaque", 'x'},     {"BITS", 'b'},
};

// The comparison is exact and case-sensitive. 0 stands for an unknown name, which readSetEntry
// turns into an error.
char formOf(const QString& typeName) {
    for (const TypeForm& t : kTypes) {
        if (typeName == QLatin1String(t.name)) {
            return t.form;
        }
    }
    return 0;
}

// Hex bytes as net-snmp reads them ("00 1a 2b"), from two digits a byte
// written together or apart, or separated by ":", "-" or "." as MAC
// addresses are written (where a byte may be one digit: "0:1a:2b").
bool normalisedHex(const QString& text, QString& out) {
    static const QRegularExpression kSeparators(QStringLiteral("[\\s:.-]+"));
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]+$"));
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        trimmed = trimmed.mid(2);
    }
    // Empty parts are skipped, so blank text yields no parts and succeeds with an empty result:
    // that is how an octet string of zero bytes is typed in hex.
    const QStringList parts = trimmed.split(kSeparators, Qt::SkipEmptyParts);
    const bool separated = parts.size() > 1;
    QStringList bytes;
    for (const QString& part : parts) {
        if (!kHex.match(part).hasMatch()) {
            return false;
        }
        // A lone digit counts as a byte only when separators show where bytes end. "0:1a:2b" gives
        // "00 1a 2b", but "1" alone is refused as an odd number of digits. Longer parts are cut
        // into pairs, so "001a 2b" gives "00 1a 2b" as well.
        if (separated && part.size() <= 2) {
            bytes << part.rightJustified(2, QLatin1Char('0'));
            continue;
        }
        if (part.size() % 2 != 0) {
            return false;
        }
        for (int i = 0; i < part.size(); i += 2) {
            bytes << part.mid(i, 2);
        }
    }
    out = bytes.join(QLatin1Char(' '));
    return true;
}

// The ranges as shown in messages: 1 to 10 and the single value 20 read "1..10, 20".
QString allowedText(const mib::ValueSyntax& syntax) {
    QStringList ranges;
    for (const auto& [low, high] : syntax.ranges) {
        ranges << (low == high ? QString::number(low)
                               : QStringLiteral("%1..%2").arg(low).arg(high));
    }
    return ranges.join(QStringLiteral(", "));
}

bool inRanges(const mib::ValueSyntax& syntax, std::int64_t n) {
    // No ranges means no restriction. Otherwise one matching range is enough, and both ends belong
    // to it: with 1..10 and 20, the value 10 passes and 15 does not.
    if (syntax.ranges.empty()) {
        return true;
    }
    for (const auto& [low, high] : syntax.ranges) {
        if (n >= low && n <= high) {
            return true;
        }
    }
    return false;
}

// The MIB's ranges and sizes, checked again on the value read: whatever
// letter it was read with.
bool checkRanges(const mib::ValueSyntax& syntax, const snmp::Value& value, QString& reason) {
    // The ranges describe values of the MIB's own type, so a value of another type is let through
    // here, as is everything when the syntax is empty (type 0).
    if (syntax.type == 0 || syntax.bits || syntax.ranges.empty() || value.type != syntax.type) {
        return true;
    }
    switch (value.type) {
        case snmp::kInteger:
            if (!inRanges(syntax, value.number)) {
                reason = QStringLiteral("%1 is outside the allowed range: %2.")
                             .arg(value.number)
                             .arg(allowedText(syntax));
                return false;
            }
            return true;
        case snmp::kGauge32:
        case snmp::kUnsigned32:
        case snmp::kCounter32:
        case snmp::kTimeTicks:
            if (!inRanges(syntax, value.unsigned32)) {
                reason = QStringLiteral("%1 is outside the allowed range: %2.")
                             .arg(value.unsigned32)
                             .arg(allowedText(syntax));
                return false;
            }
            return true;
        case snmp::kOctetString:
        case snmp::kOpaque:
            // For octets the ranges limit the number of bytes, not their content: with 0..255, a
            // string of 256 bytes is refused.
            if (!inRanges(syntax, static_cast<std::int64_t>(value.bytes.size()))) {
                reason = QStringLiteral("%1 bytes is a size the object does not take: %2 bytes.")
                             .arg(value.bytes.size())
                             .arg(allowedText(syntax));
                return false;
            }
            return true;
        default:
            return true;
    }
}

bool isPrintable(const std::string& bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only ASCII from space to tilde counts, so a text with a tab, a line end or any non-ASCII
        // character is treated as binary and shown in hex. An empty string passes and stays text.
        if (b < 0x20 || b > 0x7E) {
            return false;
        }
    }
    return true;
}

QString hexText(const std::string& bytes) {
    return hexDump(bytes.data(), static_cast<int>(bytes.size())).trimmed();
}

QString bitNames(const std::string& bytes, const mib::ValueSyntax& syntax) {
    QStringList names;
    for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        const auto b = static_cast<unsigned char>(bytes[bit / 8]);
        // Bits are numbered from the highest bit of the first byte, as SNMP numbers BITS. The byte
        // 0xA0 (1010 0000) has bits 0 and 2 set, and bit 9 is mask 0x40 of the second byte.
        if (!(b & (0x80 >> (bit % 8)))) {
            continue;
        }
        // A set bit without a label in the MIB is shown by its number, so it is not lost from the
        // list.
        QString name = QString::number(bit);
        for (const auto& [label, number] : syntax.labels) {
            if (number == static_cast<std::int64_t>(bit)) {
                name = label;
            }
        }
        names << name;
    }
    return names.join(QLatin1Char(' '));
}

}  // namespace

const QStringList& setTypeNames() {
    // Built once, on the first call; later calls return a reference to the same list.
    static const QStringList names = [] {
        QStringList out;
        for (const TypeForm& t : kTypes) {
            out << QLatin1String(t.name);
        }
        return out;
    }();
    return names;
}

bool isOctetType(const QString& typeName) {
    return typeName == QLatin1String("OCTET STRING") || typeName == QLatin1String("Opaque");
}

QString enumerationText(const QString& label, std::int64_t number) {
    return QStringLiteral("%1 (%2)").arg(label).arg(number);
}

bool readSetEntry(const mib::MibTree& tree, const snmp::Oid& object, const SetEntry& entry,
                  snmp::Value& out, QString& reason, bool wait) {
    // Cleared first, so that a value or reason left from an earlier call cannot be taken for the
    // result of this one.
    out = snmp::Value{};
    reason.clear();
    if (object.empty()) {
        reason = QStringLiteral("Type the object: a MIB name or an OID.");
        return false;
    }
    if (entry.typeName.isEmpty()) {
        reason = QStringLiteral("Choose the type: the MIB does not give this object's syntax.");
        return false;
    }
    const char letter = formOf(entry.typeName);
    if (!letter) {
        reason = QStringLiteral("'%1' is no type a value can be sent as.").arg(entry.typeName);
        return false;
    }
    mib::ValueSyntax syntax;
    // Only a load under way stops here. With any other answer the reading goes on, and a syntax
    // left empty simply adds no ranges, labels or MIB type to the steps below.
    if (tree.valueSyntax(object, syntax, wait) == mib::Lookup::Loading) {
        reason =
            QStringLiteral("The MIB modules are being loaded: try again when they are loaded.");
        return false;
    }
    QString text = entry.text;
    // A choice of the enumeration's list: "down (2)" is sent as 2.
    static const QRegularExpression kLabelled(
        QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9_-]*\\s*\\((-?[0-9]+)\\)\\s*$"));
    if (const QRegularExpressionMatch m = kLabelled.match(text); m.hasMatch()) {
        text = m.captured(1);
    }
    const bool octets = isOctetType(entry.typeName);
    const bool opaque = entry.typeName == QLatin1String("Opaque");
    // Opaque is read as hex whatever entry.hex says, because it has no text form here.
    if (octets && (entry.hex || opaque)) {
        QString bytes;
        if (!normalisedHex(text, bytes)) {
            reason = QStringLiteral(
                         "'%1' is not hex: type each byte as two hex digits, as in 00 1a 2b, "
                         "00:1a:2b or 001a2b.")
                         .arg(text);
            return false;
        }
        text = bytes;
    }
    // Octet types are exempt, because an empty text is a valid string of zero bytes for them; no
    // other type has an empty value.
    if (!octets && text.trimmed().isEmpty()) {
        reason = QStringLiteral("Type a value of the type %1.").arg(entry.typeName);
        return false;
    }
    if (opaque) {
        // net-snmp has no letter for an Opaque of raw bytes: the bytes are
        // read as hex and sent with the Opaque tag.
        const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
        out.type = snmp::kOpaque;
        out.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return checkRanges(syntax, out, reason);
    }
    // The MIB's own type: read as the MIB says (labels, DISPLAY-HINT).
    const bool mibType = syntax.type != 0 && syntax.typeName == entry.typeName;
    char form = letter;
    // Hex is tested before the MIB type: the text is now a row of hex bytes, and reading it with
    // '=' would apply the MIB's rules for typed text to it. A type other than the MIB's keeps its
    // own letter from kTypes.
    if (octets && entry.hex) {
        form = 'x';
    } else if (mibType) {
        form = '=';
    }
    std::string why;
    if (!tree.parseValue(object, form, text.toStdString(), out, why, wait)) {
        reason = QString::fromStdString(why);
        // The hints below are appended as further sentences, so the parser's message has to end
        // with a full stop.
        if (!reason.endsWith(QLatin1Char('.'))) {
            reason += QLatin1Char('.');
        }
        // Ranges are left out for an object with labels, where a bare list of numbers would not
        // tell the user which names may be typed.
        if (!syntax.ranges.empty() && !syntax.bits && syntax.labels.empty()) {
            reason += (octets ? QStringLiteral(" Allowed sizes: %1 bytes.")
                              : QStringLiteral(" Allowed: %1."))
                          .arg(allowedText(syntax));
        }
        if (syntax.bits && !syntax.labels.empty()) {
            QStringList names;
            for (const auto& [label, number] : syntax.labels) {
                names << label;
            }
            reason += QStringLiteral(" The bits are: %1.").arg(names.join(QLatin1Char(' ')));
        }
        out = snmp::Value{};
        return false;
    }
    // parseValue has filled the value by now, so a refusal here has to empty it again; the caller
    // then gets no value along with a reason.
    if (!checkRanges(syntax, out, reason)) {
        out = snmp::Value{};
        return false;
    }
    return true;
}

SetEntry entryOf(const snmp::Value& value, const mib::ValueSyntax& syntax) {
    SetEntry entry;
    // Several type names can share one SNMP type. The MIB's name is used when it is one of the
    // names alike and its type is that of the value, otherwise the fallback: an integer of an
    // Integer32 object gives "Integer32", and with an empty syntax "INTEGER".
    auto pick = [&](const char* fallback, std::initializer_list<const char*> alike) {
        for (const char* name : alike) {
            if (syntax.typeName == QLatin1String(name) && syntax.type == value.type) {
                return syntax.typeName;
            }
        }
        return QString::fromLatin1(fallback);
    };
    switch (value.type) {
        case snmp::kInteger:
            entry.typeName = pick("INTEGER", {"INTEGER", "Integer32"});
            entry.text = QString::number(value.number);
            for (const auto& [label, number] : syntax.labels) {
                // The labels of a BITS syntax number bit positions, not values, so they must not
                // be matched against an integer.
                if (!syntax.bits && number == value.number) {
                    entry.text = enumerationText(label, number);
                }
            }
            break;
        case snmp::kGauge32:
            entry.typeName = pick("Gauge32", {"Gauge32", "Unsigned32"});
            entry.text = QString::number(value.unsigned32);
            break;
        case snmp::kUnsigned32:
            entry.typeName = QStringLiteral("Unsigned32");
            entry.text = QString::number(value.unsigned32);
            break;
        case snmp::kCounter32:
            entry.typeName = QStringLiteral("Counter32");
            entry.text = QString::number(value.unsigned32);
            break;
        case snmp::kTimeTicks:
            entry.typeName = QStringLiteral("TimeTicks");
            entry.text = QString::number(value.unsigned32);
            break;
        case snmp::kCounter64:
            entry.typeName = QStringLiteral("Counter64");
            entry.text = QString::number(static_cast<qulonglong>(value.counter64));
            break;
        case snmp::kIpAddress:
            entry.typeName = QStringLiteral("IpAddress");
            entry.text = valueText(value);
            break;
        case snmp::kObjectId:
            entry.typeName = QStringLiteral("OBJECT IDENTIFIER");
            entry.text = oidText(value.object);
            break;
        case snmp::kOctetString:
            // BITS travel as an octet string, so only the syntax can tell them apart. Without it
            // the same bytes are shown as text or hex.
            if (syntax.bits && syntax.type == snmp::kOctetString) {
                entry.typeName = QStringLiteral("BITS");
                entry.text = bitNames(value.bytes, syntax);
            } else {
                entry.typeName = QStringLiteral("OCTET STRING");
                entry.hex = !isPrintable(value.bytes);
                // The Latin-1 conversion loses nothing, as isPrintable has let only ASCII through.
                entry.text = entry.hex ? hexText(value.bytes)
                                       : QString::fromLatin1(value.bytes.data(),
                                                             qsizetype(value.bytes.size()));
            }
            break;
        case snmp::kOpaque:
            entry.typeName = QStringLiteral("Opaque");
            entry.hex = true;
            entry.text = hexText(value.bytes);
            break;
        // The type name stays empty, and readSetEntry refuses such an entry until a type is
        // chosen.
        default:
            break;
    }
    return entry;
}

QString describeValue(const snmp::Value& value, const mib::ValueSyntax& syntax) {
    switch (value.type) {
        case snmp::kNoSuchObject:
            return QStringLiteral("noSuchObject");
        case snmp::kNoSuchInstance:
            return QStringLiteral("noSuchInstance");
        case snmp::kEndOfMibView:
            return QStringLiteral("endOfMibView");
        case snmp::kNull:
            return QStringLiteral("NULL");
        case snmp::kInteger:
            for (const auto& [label, number] : syntax.labels) {
                if (!syntax.bits && number == value.number) {
                    return enumerationText(label, number);
                }
            }
            break;
        case snmp::kOctetString:
            if (syntax.bits && syntax.type == snmp::kOctetString) {
                const QString names = bitNames(value.bytes, syntax);
                const QString hex = hexText(value.bytes);
                // With no bit set there are no names, and the hex stands alone without empty
                // brackets. Both texts go into one arg() call, so a "%" sequence in the first is
                // not replaced by the second.
                return names.isEmpty() ? hex : QStringLiteral("%1 (%2)").arg(hex, names);
            }
            break;
        default:
            break;
    }
    // Reached by every value without a special form above, including an integer that matches no
    // label.
    return valueText(value);
}

}  // namespace orv
