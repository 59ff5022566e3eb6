/*
 * Carries values between net-snmp's variables and the program's Value: convertValue reads a
 * received variable, addBinding appends a value to an outgoing PDU. In both directions the type
 * tag decides which field of Value is used. convertValue first offers the variable to
 * opaqueSpecialToBytes, so a number wrapped in an Opaque comes out as Opaque bytes and not as a
 * number.
 */
#include "snmp/NetSnmpValue.h"

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/NetSnmpOid.h"

namespace orv::snmp::detail {

namespace {

// net-snmp decodes an Opaque that wraps a float, double or 64-bit number
// into a type of its own. Such a value was an Opaque on the wire: encode it
// again with the library's own builder and keep the Opaque's content bytes.
bool opaqueSpecialToBytes(const netsnmp_variable_list* v, std::string& bytes) {
    // Ample room: the longest encoding built here is two short headers around a 64-bit number.
    u_char buf[64];
    size_t left = sizeof(buf);
    u_char* end = nullptr;
    switch (v->type) {
        case ASN_OPAQUE_FLOAT:
            if (v->val.floatVal && v->val_len >= sizeof(float)) {
                end = asn_build_float(buf, &left, ASN_OPAQUE_FLOAT, v->val.floatVal, sizeof(float));
            }
            break;
        case ASN_OPAQUE_DOUBLE:
            if (v->val.doubleVal && v->val_len >= sizeof(double)) {
                end = asn_build_double(buf, &left, ASN_OPAQUE_DOUBLE, v->val.doubleVal,
                                       sizeof(double));
            }
            break;
        case ASN_OPAQUE_I64:
            if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
                end = asn_build_signed_int64(buf, &left, ASN_OPAQUE_I64, v->val.counter64,
                                             sizeof(struct counter64));
            }
            break;
        case ASN_OPAQUE_COUNTER64:
        case ASN_OPAQUE_U64:
            if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
                end = asn_build_unsigned_int64(buf, &left, v->type, v->val.counter64,
                                               sizeof(struct counter64));
            }
            break;
        default:
            // An ordinary type: `bytes` is untouched, and convertValue goes on with its own
            // switch.
            return false;
    }
    if (!end) {
        return false;
    }
    // Skip the Opaque's own tag and length; the rest is its content. (The
    // library's header parser would also skip the wrapped type's header.)
    u_long length = 0;
    // buf[0] is the Opaque's tag, so its length starts at buf + 1. For a float the length reads 7:
    // a two-byte inner tag, one length byte and the four bytes of the number. The check below
    // demands that exactly so many bytes lie between `content` and `end`.
    u_char* content = asn_parse_length(buf + 1, &length);
    if (!content || content > end || static_cast<u_long>(end - content) != length) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(content), static_cast<size_t>(end - content));
    return true;
}

}  // namespace

// Writes the type and at most one content field, and leaves that field alone when the data is null
// or too short. `out` should therefore come in freshly made, as takeAnswer passes it, or old
// content would show through.
void convertValue(const netsnmp_variable_list* v, Value& out) {
    out.type = v->type;
    if (opaqueSpecialToBytes(v, out.bytes)) {
        out.type = kOpaque;
        return;
    }
    switch (v->type) {
        case ASN_INTEGER:
            if (v->val.integer && v->val_len >= sizeof(long)) {
                // net-snmp keeps 32-bit numbers in a long, which has 64 bits on many platforms;
                // hence the size check against long and the cast down.
                out.number = static_cast<std::int32_t>(*v->val.integer);
            }
            break;
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            if (v->val.integer && v->val_len >= sizeof(long)) {
                out.unsigned32 = static_cast<std::uint32_t>(*v->val.integer);
            }
            break;
        case ASN_COUNTER64:
            if (v->val.counter64 && v->val_len >= sizeof(struct counter64)) {
                // Each half sits in a u_long of its own. The high one is widened before the shift,
                // and the mask keeps stray upper bits of the low one out of it: high 1 and low 5
                // give 4294967301.
                out.counter64 = (static_cast<std::uint64_t>(v->val.counter64->high) << 32) |
                                (static_cast<std::uint64_t>(v->val.counter64->low) & 0xFFFFFFFFu);
            }
            break;
        case ASN_OBJECT_ID:
            if (v->val.objid) {
                // val_len counts bytes, fromNetSnmp wants sub-identifiers: 80 bytes of 8-byte oids
                // are 10 of them.
                out.object = detail::fromNetSnmp(v->val.objid, v->val_len / sizeof(oid));
            }
            break;
        default:
            // OCTET STRING, BITS, IpAddress, Opaque and anything else that
            // carries bytes: keep them as received.
            if (v->val.string && v->val_len > 0 && v->type != ASN_NULL) {
                out.bytes.assign(reinterpret_cast<const char*>(v->val.string), v->val_len);
            }
            break;
    }
}

// False means that the type cannot be sent or that net-snmp could not add the variable; the PDU is
// not freed here either way.
bool addBinding(netsnmp_pdu* pdu, const oid* name, size_t nameLength, const Value& value) {
    switch (value.type) {
        case kInteger: {
            // Widened to long, the form net-snmp holds integers in. The library copies the data,
            // so a local variable is enough.
            const long number = value.number;
            return snmp_pdu_add_variable(pdu, name, nameLength, ASN_INTEGER, &number,
                                         sizeof(number)) != nullptr;
        }
        case kCounter32:
        case kGauge32:
        case kTimeTicks:
        case kUnsigned32: {
            const u_long number = value.unsigned32;
            return snmp_pdu_add_variable(pdu, name, nameLength, value.type, &number,
                                         sizeof(number)) != nullptr;
        }
        case kCounter64: {
            struct counter64 number;
            // The reverse of the joining in convertValue: 4294967301 splits into high 1 and low 5.
            number.high = static_cast<u_long>(value.counter64 >> 32);
            number.low = static_cast<u_long>(value.counter64 & 0xFFFFFFFFu);
            return snmp_pdu_add_variable(pdu, name, nameLength, ASN_COUNTER64, &number,
                                         sizeof(number)) != nullptr;
        }
        case kObjectId: {
            std::vector<oid> object;
            toNetSnmp(value.object, object);
            // The name's length counts sub-identifiers, but the value's length counts bytes, hence
            // the sizeof.
            return snmp_pdu_add_variable(pdu, name, nameLength, ASN_OBJECT_ID, object.data(),
                                         object.size() * sizeof(oid)) != nullptr;
        }
        case kBits:
        case kOctetString:
        case kIpAddress:
        case kOpaque: {
            // BITS has no tag of its own on the wire in SNMPv2 and travels as an OCTET STRING; the
            // other three keep their tags.
            const u_char type = value.type == kBits ? ASN_OCTET_STR : value.type;
            return snmp_pdu_add_variable(pdu, name, nameLength, type, value.bytes.data(),
                                         value.bytes.size()) != nullptr;
        }
        case kNull:
            return snmp_add_null_var(pdu, name, nameLength) != nullptr;
        default:
            return false;
    }
}

}  // namespace orv::snmp::detail
