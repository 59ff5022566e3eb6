// MibTree::valueSyntax and MibTree::parseValue: what the MIB says of the
// values an object takes, and a value read from text as net-snmp's own
// tools read it for a Set (snmp_add_var), with the MIB's checks.
#include "mib/MibTree.h"

#include <memory>

#include "mib/NetSnmpTree.h"
#include "snmp/Library.h"
#include "snmp/NetSnmpValue.h"
#include "snmp/Types.h"

namespace orv::mib {

namespace {

// Links a node's syntax in the MIB tree to the tag its values carry. Several syntaxes share a tag:
// BITS and NsapAddress both go as octet strings, so the tag alone does not tell them apart.
struct WireType {
    int treeType;
    std::uint8_t tag;
    const char* name;
};

// net-snmp's syntax of a node, its tag on the wire and its SMI name.
constexpr WireType kWireTypes[] = {
    {TYPE_INTEGER, snmp::kInteger, "INTEGER"},
    {TYPE_INTEGER32, snmp::kInteger, "Integer32"},
    {TYPE_UNSIGNED32, snmp::kGauge32, "Unsigned32"},
    {TYPE_GAUGE, snmp::kGauge32, "Gauge32"},
    {TYPE_COUNTER, snmp::kCounter32, "Counter32"},
    {TYPE_COUNTER64, snmp::kCounter64, "Counter64"},
    {TYPE_TIMETICKS, snmp::kTimeTicks, "TimeTicks"},
    {TYPE_IPADDR, snmp::kIpAddress, "IpAddress"},
    {TYPE_NETADDR, snmp::kIpAddress, "IpAddress"},
    {TYPE_OBJID, snmp::kObjectId, "OBJECT IDENTIFIER"},
    {TYPE_OCTETSTR, snmp::kOctetString, "OCTET STRING"},
    {TYPE_OPAQUE, snmp::kOpaque, "Opaque"},
    {TYPE_BITSTRING, snmp::kOctetString, "BITS"},
    {TYPE_UINTEGER, snmp::kUnsigned32, "UInteger32"},
    {TYPE_NSAPADDRESS, snmp::kOctetString, "NsapAddress"},
};

}  // namespace

// Finds the node for the instance and copies what it says into `out` while the read lock is held,
// so the result holds no pointers into net-snmp's tree. `out` is reset before anything can fail
// and stays empty unless Known is returned.
Lookup MibTree::valueSyntax(const snmp::Oid& instance, ValueSyntax& out, bool wait) const {
    out = ValueSyntax{};
    const auto lock = lockForReading(wait);
    if (!lock.owns_lock()) {
        return Lookup::Loading;
    }
    if (instance.empty() || instance.size() > MAX_OID_LEN) {
        return Lookup::Unknown;
    }
    std::vector<oid> name;
    snmp::detail::toNetSnmp(instance, name);
    // get_tree returns the deepest node that matches the start of the OID, so an instance such as
    // ifDescr.3 leads to ifDescr. It also means that an OID the MIB does not define can end at
    // some branch above it, which isObjectType then turns away.
    const struct tree* tp = get_tree(name.data(), name.size(), get_tree_head());
    if (!tp || !detail::isObjectType(tp)) {
        return Lookup::Unknown;
    }
    // A syntax that is not in the table leaves type and typeName at their defaults, and the answer
    // is still Known.
    for (const WireType& wire : kWireTypes) {
        if (wire.treeType == tp->type) {
            out.type = wire.tag;
            out.typeName = QString::fromLatin1(wire.name);
            out.bits = tp->type == TYPE_BITSTRING;
        }
    }
    // A negative index means that the node has no textual convention.
    if (tp->tc_index >= 0) {
        if (const char* convention = get_tc_descriptor(tp->tc_index)) {
            out.convention = QString::fromUtf8(convention);
        }
    }
    out.displayHint = tp->hint ? QString::fromUtf8(tp->hint) : QString();
    out.access = detail::accessName(tp->access);
    for (const struct enum_list* e = tp->enums; e; e = e->next) {
        out.labels.emplace_back(QString::fromUtf8(e->label ? e->label : ""), e->value);
    }
    for (const struct range_list* r = tp->ranges; r; r = r->next) {
        out.ranges.emplace_back(r->low, r->high);
    }
    return Lookup::Known;
}

// Lets net-snmp convert the text by adding it to a temporary Set PDU that is never sent, then
// reads the variable back from there. `form` is the type letter that snmpset takes, such as 'i'
// for an integer. On false, `reason` is filled and `out` is empty.
bool MibTree::parseValue(const snmp::Oid& instance, char form, const std::string& text,
                         snmp::Value& out, std::string& reason, bool wait) const {
    out = snmp::Value{};
    reason.clear();
    if (instance.empty() || instance.size() > MAX_OID_LEN) {
        reason = "No object to set.";
        return false;
    }
    // snmp_add_var gets the text through c_str() and would stop at the first NUL, so "ab", NUL,
    // "cd" would be set as "ab".
    if (text.find('\0') != std::string::npos) {
        reason = "The value holds a NUL character.";
        return false;
    }
    std::vector<oid> name;
    snmp::detail::toNetSnmp(instance, name);
    // The tree's lock comes first and the library's second; code that needs both must keep this
    // order, or two threads can block each other.
    const auto lock = lockForReading(wait);
    if (!lock.owns_lock()) {
        reason = "The MIB modules are being loaded: try again when they are loaded.";
        return false;
    }
    // snmp_add_var reads the MIB tree, and sets the library's last error.
    const auto shared = snmp::detail::lockNetSnmp();
    // Declared after both locks, so on each return the PDU and its variables are freed before the
    // locks are released.
    std::unique_ptr<netsnmp_pdu, void (*)(netsnmp_pdu*)> pdu(snmp_pdu_create(SNMP_MSG_SET),
                                                             snmp_free_pdu);
    if (!pdu) {
        reason = "Out of memory.";
        return false;
    }
    const int result = snmp_add_var(pdu.get(), name.data(), name.size(), form, text.c_str());
    if (result != 0 || !pdu->variables) {
        const char* words = snmp_api_errstring(result);
        // The words may lie in a buffer of the library's own, so they are copied into `reason`
        // while the lock is still held.
        reason = words ? words : "The value cannot be read.";
        return false;
    }
    snmp::detail::convertValue(pdu->variables, out);
    // net-snmp checks an enumeration's labels, not its numbers.
    const struct tree* tp = get_tree(name.data(), name.size(), get_tree_head());
    // The labels of a BITS object number its bits, not its values, so they are left out of this
    // check. A value whose object is not in the tree or has no labels is accepted as converted.
    if (out.type == snmp::kInteger && tp && detail::isObjectType(tp) && tp->enums &&
        tp->type != TYPE_BITSTRING) {
        std::string allowed;
        // The list for the message is built during the search and thrown away on a match. With
        // up(1) and down(2), the value 2 returns true at the second entry, while 3 runs through
        // both and the reason ends in "up(1), down(2)."
        for (const struct enum_list* e = tp->enums; e; e = e->next) {
            if (e->value == out.number) {
                return true;
            }
            allowed += (allowed.empty() ? "" : ", ") + std::string(e->label ? e->label : "") + "(" +
                       std::to_string(e->value) + ")";
        }
        reason = std::to_string(out.number) + " is none of the values of " +
                 (tp->label ? tp->label : "the object") + ": " + allowed + ".";
        out = snmp::Value{};
        return false;
    }
    return true;
}

}  // namespace orv::mib
