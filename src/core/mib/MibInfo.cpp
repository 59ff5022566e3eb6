/*
 * Looks up an object in net-snmp's MIB tree and turns what the tree says of it, and optionally a
 * value, into texts. describeObject holds the tree's read lock while it finds the deepest node for
 * the OID, copies the facts out as Qt strings and has net-snmp format the value. The resulting
 * ObjectInfo keeps no pointer into the tree, so infoText and the unknown texts work on it later
 * without a lock. The helpers that take a tree node do not lock by themselves and rely on their
 * caller for that.
 */
#include "mib/MibInfo.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mib/MibTree.h"
#include "mib/NetSnmpTree.h"

namespace orv::mib {

namespace {

// The names of the syntaxes as net-snmp prints them in an object's
// description (snmptranslate -Td), as are the accesses and statuses below.
QString syntaxName(int type) {
    switch (type) {
        case TYPE_OBJID:
            return QStringLiteral("OBJECT IDENTIFIER");
        case TYPE_OCTETSTR:
            return QStringLiteral("OCTET STRING");
        case TYPE_INTEGER:
            return QStringLiteral("INTEGER");
        case TYPE_NETADDR:
            return QStringLiteral("NetworkAddress");
        case TYPE_IPADDR:
            return QStringLiteral("IpAddress");
        case TYPE_COUNTER:
            return QStringLiteral("Counter32");
        case TYPE_GAUGE:
            return QStringLiteral("Gauge32");
        case TYPE_TIMETICKS:
            return QStringLiteral("TimeTicks");
        case TYPE_OPAQUE:
            return QStringLiteral("Opaque");
        case TYPE_NULL:
            return QStringLiteral("NULL");
        case TYPE_COUNTER64:
            return QStringLiteral("Counter64");
        case TYPE_BITSTRING:
            return QStringLiteral("BITS");
        case TYPE_NSAPADDRESS:
            return QStringLiteral("NsapAddress");
        case TYPE_UINTEGER:
            return QStringLiteral("UInteger32");
        case TYPE_UNSIGNED32:
            return QStringLiteral("Unsigned32");
        case TYPE_INTEGER32:
            return QStringLiteral("Integer32");
        default:
            return QString();
    }
}

// "(1..10 | 20)", "(SIZE (0..255))": signed for the signed integers.
QString rangesText(const struct tree* tp) {
    if (!tp->ranges) {
        return QString();
    }
    // net-snmp keeps the limits as plain ints, so an upper limit of 4294967295 is held as -1. Only
    // the two signed types print it as it stands; for the others the cast brings the large number
    // back.
    const bool isSigned = tp->type == TYPE_INTEGER || tp->type == TYPE_INTEGER32;
    QStringList parts;
    for (const struct range_list* r = tp->ranges; r; r = r->next) {
        auto number = [isSigned](int n) {
            return isSigned ? QString::number(n) : QString::number(static_cast<unsigned>(n));
        };
        // A range of a single value is written once: limits 1 to 10 and 20 to 20 give "1..10 |
        // 20".
        parts << (r->low == r->high
                      ? number(r->low)
                      : QStringLiteral("%1..%2").arg(number(r->low), number(r->high)));
    }
    const QString list = parts.join(QStringLiteral(" | "));
    // For strings the ranges limit the length, not the value, hence the SIZE around them.
    return tp->type == TYPE_OCTETSTR || tp->type == TYPE_OPAQUE
               ? QStringLiteral("(SIZE (%1))").arg(list)
               : QStringLiteral("(%1)").arg(list);
}

// Keeps the order of the list, which is not sorted by number. Labels up and down with the values 1
// and 2 give "{ up(1), down(2) }".
QString enumsText(const struct enum_list* e) {
    QStringList parts;
    for (; e; e = e->next) {
        parts << QStringLiteral("%1(%2)").arg(QString::fromUtf8(e->label)).arg(e->value);
    }
    return QStringLiteral("{ %1 }").arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

namespace detail {

QString accessName(int access) {
    switch (access) {
        case MIB_ACCESS_READONLY:
            return QStringLiteral("read-only");
        case MIB_ACCESS_READWRITE:
            return QStringLiteral("read-write");
        case MIB_ACCESS_WRITEONLY:
            return QStringLiteral("write-only");
        case MIB_ACCESS_NOACCESS:
            return QStringLiteral("not-accessible");
        case MIB_ACCESS_NOTIFY:
            return QStringLiteral("accessible-for-notify");
        case MIB_ACCESS_CREATE:
            return QStringLiteral("read-create");
        default:
            return QString();
    }
}

QString statusName(int status) {
    switch (status) {
        case MIB_STATUS_MANDATORY:
            return QStringLiteral("mandatory");
        case MIB_STATUS_OPTIONAL:
            return QStringLiteral("optional");
        case MIB_STATUS_OBSOLETE:
            return QStringLiteral("obsolete");
        case MIB_STATUS_DEPRECATED:
            return QStringLiteral("deprecated");
        case MIB_STATUS_CURRENT:
            return QStringLiteral("current");
        default:
            return QString();
    }
}

// Puts the text together from the inside out: the base type, then its labels or its ranges, then
// the textual convention in front. An octet string of 0 to 255 bytes first becomes "OCTET STRING
// (SIZE (0..255))" and then, with its convention, "DisplayString: OCTET STRING (SIZE (0..255))".
// Labels take precedence, so ranges are not shown beside them.
QString syntaxText(const struct tree* tp) {
    QString syntax = syntaxName(tp->type);
    if (tp->enums) {
        syntax += QLatin1Char(' ') + enumsText(tp->enums);
    } else if (tp->ranges) {
        syntax += QLatin1Char(' ') + rangesText(tp);
    }
    // A negative index means that the syntax is not given by a textual convention.
    if (tp->tc_index >= 0) {
        if (const char* tc = get_tc_descriptor(tp->tc_index)) {
            syntax = QString::fromUtf8(tc) + QStringLiteral(": ") + syntax;
        }
    }
    return syntax;
}

// A DESCRIPTION as running text: each paragraph's lines joined, indentation dropped.
QString descriptionText(const char* description) {
    const QStringList lines = QString::fromUtf8(description).split(QLatin1Char('\n'));
    QStringList paragraphs;
    QString paragraph;
    for (const QString& raw : lines) {
        // Cuts the white space at both ends and shrinks each run inside to one space, so a line of
        // blanks only also counts as empty.
        const QString line = raw.simplified();
        // An empty line ends the paragraph. Further empty lines find nothing collected and add no
        // empty paragraph.
        if (line.isEmpty()) {
            if (!paragraph.isEmpty()) {
                paragraphs << paragraph;
                paragraph.clear();
            }
            continue;
        }
        if (!paragraph.isEmpty()) {
            paragraph += QLatin1Char(' ');
        }
        paragraph += line;
    }
    // The last paragraph usually has no empty line after it to close it. In all, "One\n  two\n\n
    // three" becomes "One two\nthree".
    if (!paragraph.isEmpty()) {
        paragraphs << paragraph;
    }
    return paragraphs.join(QLatin1Char('\n'));
}

// module_name writes into the caller's buffer, so the text is turned into a QString before that
// buffer goes out of scope.
QString moduleOf(const struct tree* tp) {
    char name[256];
    return QString::fromUtf8(module_name(tp->modid, name));
}

// Relies on net-snmp's numbering, in which the syntaxes that a value can have run from TYPE_OBJID
// to TYPE_SIMPLE_LAST. Plain identifiers, notifications and groups lie outside that range.
bool isObjectType(const struct tree* tp) {
    return tp->type >= TYPE_OBJID && tp->type <= TYPE_SIMPLE_LAST;
}

}  // namespace detail

namespace {

using detail::moduleOf;

// "MODULE::label" of the node, or of the first one above it that has a name
// of its own (a module that places an object below a number makes a node
// without one); the roots, which no module defines, by their label.
QString nodeName(const struct tree* tp) {
    // Stops at a root at the latest, even if that has no name of its own, so tp is never null
    // below.
    while (tp->parent && std::strncmp(tp->label, ANON, ANON_LEN) == 0) {
        tp = tp->parent;
    }
    const QString label = QString::fromUtf8(tp->label);
    return tp->modid < 0 ? label : moduleOf(tp) + QStringLiteral("::") + label;
}

// The type word that net-snmp puts before a value ("INTEGER: ", "STRING: ").
QString withoutTypeWord(const QString& text) {
    static const char* const kWords[] = {
        "INTEGER: ", "STRING: ",    "Hex-STRING: ",      "BITS: ",       "OID: ",    "Timeticks: ",
        "Gauge32: ", "Counter32: ", "Counter64: ",       "IpAddress: ",  "OPAQUE: ", "Opaque: ",
        "UInt64: ",  "Int64: ",     "Network Address: ", "NsapAddress: "};
    // At most one word is removed, and only at the start: "STRING: INTEGER: 5" becomes "INTEGER:
    // 5", as the rest belongs to the value itself.
    for (const char* word : kWords) {
        const QLatin1String w(word);
        if (text.startsWith(w)) {
            return text.mid(w.size());
        }
    }
    return text;
}

// Takes over the buffer and frees it, so the caller must not use it afterwards. It has to be
// free(), since net-snmp's sprint_realloc functions allocate with the C allocator. A null buffer
// gives an empty text.
QString printed(u_char* buf, size_t length) {
    const QString text =
        buf ? QString::fromUtf8(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(length))
            : QString();
    std::free(buf);
    return text;
}

// The value as net-snmp prints it for the object, without its type word;
// BITS by the names of the bits that are set.
QString valueText(const std::vector<oid>& name, const struct tree* tp, const snmp::Value& value) {
    // The variable only borrows its data: its pointers lead to the locals below and to the bytes
    // of the value. They must stay alive until the printing call has returned, which is why they
    // are declared outside the switch.
    netsnmp_variable_list var{};
    var.type = value.type;
    long integer = 0;
    struct counter64 c64 {};
    std::vector<oid> object(value.object.begin(), value.object.end());
    switch (value.type) {
        case snmp::kInteger:
            integer = value.number;
            var.val.integer = &integer;
            var.val_len = sizeof(integer);
            break;
        case snmp::kCounter32:
        case snmp::kGauge32:
        case snmp::kTimeTicks:
        case snmp::kUnsigned32:
            // net-snmp reads integers of each kind through a pointer to long, so the 32-bit number
            // is widened first. Pointing at the 32-bit field itself would let it read beyond that
            // field where a long has 64 bits.
            integer = static_cast<long>(value.unsigned32);
            var.val.integer = &integer;
            var.val_len = sizeof(integer);
            break;
        case snmp::kCounter64:
            // The struct holds the two 32-bit halves apart: 4294967298 (2 to the power of 32, plus
            // 2) becomes high 1 and low 2.
            c64.high = static_cast<u_long>(value.counter64 >> 32);
            c64.low = static_cast<u_long>(value.counter64 & 0xFFFFFFFFu);
            var.val.counter64 = &c64;
            var.val_len = sizeof(c64);
            break;
        case snmp::kObjectId:
            var.val.objid = object.data();
            // The length is in bytes, not in parts of the OID.
            var.val_len = object.size() * sizeof(oid);
            break;
        case snmp::kNull:
            break;
        default:
            // The types not named above are passed on as raw bytes. The const_cast is there
            // because the field of net-snmp's struct is not const; printing does not write through
            // it.
            var.val.string = reinterpret_cast<u_char*>(const_cast<char*>(value.bytes.data()));
            var.val_len = value.bytes.size();
            break;
    }
    u_char* buf = nullptr;
    size_t bufLen = 0;
    size_t outLen = 0;
    // Starts with no buffer; the 1 allows net-snmp to allocate and enlarge it. The name lets it
    // find the object in the tree, and with it the labels and the display hint. The length of the
    // text is outLen, while bufLen is the size allocated.
    sprint_realloc_value(&buf, &bufLen, &outLen, 1, name.data(), name.size(), &var);
    QString text = withoutTypeWord(printed(buf, outLen)).trimmed();

    if (tp->type == TYPE_BITSTRING && !value.bytes.empty()) {
        // The dump comes first, then the names of the set bits.
        u_char* hex = nullptr;
        // The same bytes are dumped separately to learn how long the dump is. If the byte C0 is
        // printed as "C0 first(0) second(1)", the dump is "C0" and "first(0) second(1)" remains.
        size_t hexLen = 0;
        size_t hexOut = 0;
        sprint_realloc_hexstring(&hex, &hexLen, &hexOut, 1,
                                 reinterpret_cast<const u_char*>(value.bytes.data()),
                                 value.bytes.size());
        const QString dump = printed(hex, hexOut).trimmed();
        // If no names follow the dump, it is kept, so that the value does not end up empty.
        if (text.startsWith(dump) && text.size() > dump.size()) {
            text = text.mid(dump.size()).trimmed();
        }
    }
    return text;
}

}  // namespace

// Answers Loading, Unknown (with or without a nearest node) or Known; the early returns for
// Unknown rely on the default of ObjectInfo. A null value is allowed and leaves only the value's
// text empty.
ObjectInfo MibTree::describeObject(const snmp::Oid& id, const snmp::Value* value, bool wait) const {
    using namespace detail;
    ObjectInfo info;
    // Held until the function returns, because tp and the strings it leads to belong to the tree,
    // which a load replaces.
    const auto lock = lockForReading(wait);
    if (!lock.owns_lock()) {
        info.lookup = Lookup::Loading;
        return info;
    }
    // Such an id is answered as Unknown, without a nearest node, before the tree is asked.
    if (id.empty() || id.size() > MAX_OID_LEN) {
        return info;
    }
    const std::vector<oid> name(id.begin(), id.end());
    // get_tree goes down as far as the OID matches and returns the deepest node reached, so the
    // result may stand for only the first part of the id. Null means that not even a root matched.
    const struct tree* tp = get_tree(name.data(), name.size(), get_tree_head());
    if (!tp) {
        return info;
    }
    if (!isObjectType(tp)) {
        info.nearest = nodeName(tp);
        return info;
    }
    info.lookup = ObjectInfo::Lookup::Known;
    info.name = QString::fromUtf8(tp->label);
    info.module = moduleOf(tp);

    // The number of nodes up to the root is the length of the object's own OID; what the id has
    // beyond it is the instance. For 1.3.6.1.2.1.2.2.1.8.3 the node ifOperStatus is at depth 10 of
    // 11 numbers, which leaves "3".
    std::size_t depth = 0;
    for (const struct tree* up = tp; up; up = up->parent) {
        ++depth;
    }
    QStringList instance;
    for (std::size_t i = depth; i < id.size(); ++i) {
        instance << QString::number(id[i]);
    }
    info.instance = instance.join(QLatin1Char('.'));

    info.syntax = syntaxText(tp);
    info.displayHint = tp->hint ? QString::fromUtf8(tp->hint) : QString();
    info.units = tp->units ? QString::fromUtf8(tp->units) : QString();
    info.access = accessName(tp->access);
    info.status = statusName(tp->status);
    info.description = tp->description ? descriptionText(tp->description) : QString();
    // An exception such as noSuchInstance stands in the place of a value and has nothing to
    // format.
    if (value && !snmp::isException(value->type)) {
        info.value = valueText(name, tp, *value);
    }
    return info;
}

QString infoText(const ObjectInfo& info) {
    if (info.lookup != ObjectInfo::Lookup::Known) {
        return unknownDetail(info);
    }
    QStringList lines;
    // Facts that are empty get no line, so the callers need not check them one by one.
    auto add = [&lines](const char* label, const QString& text) {
        if (!text.isEmpty()) {
            lines << QLatin1String(label) + QStringLiteral(": ") + text;
        }
    };
    add("Name", info.name);
    add("Module", info.module);
    add("Instance", info.instance);
    add("Syntax", info.syntax);
    add("Display hint", info.displayHint);
    add("Units", info.units);
    add("Access", info.access);
    add("Status", info.status);
    add("Value", info.value);
    // Comes last and starts on a line of its own, since it may run over several paragraphs.
    if (!info.description.isEmpty()) {
        lines << QStringLiteral("Description:") << info.description;
    }
    return lines.join(QLatin1Char('\n'));
}

QString unknownText(const ObjectInfo& info) {
    return info.lookup == ObjectInfo::Lookup::Loading ? QStringLiteral("MIB: loading...")
                                                      : QStringLiteral("MIB: unknown");
}

QString unknownDetail(const ObjectInfo& info) {
    if (info.lookup == ObjectInfo::Lookup::Loading) {
        return QStringLiteral("MIB modules are being loaded.");
    }
    // Loading has been dealt with above; the nearest node is empty when the OID matched no root or
    // could not be looked up.
    if (info.nearest.isEmpty()) {
        return QStringLiteral("No loaded MIB module describes this object.");
    }
    return QStringLiteral("No loaded MIB module describes this object (nearest: %1).")
        .arg(info.nearest);
}

}  // namespace orv::mib
