// The values the SNMP layer hands over: typed values, variable bindings, the
// answer to a request, and the tags, request types and failure codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/Oid.h"

namespace orv::snmp {

// ASN.1 tags that a binding's value can carry.
enum AsnTag : std::uint8_t {
    kInteger = 0x02,
    kBits = 0x03,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectId = 0x06,
    kSequence = 0x30,
    kIpAddress = 0x40,
    kCounter32 = 0x41,
    kGauge32 = 0x42,
    kTimeTicks = 0x43,
    kOpaque = 0x44,
    kCounter64 = 0x46,
    kUnsigned32 = 0x47,
    kNoSuchObject = 0x80,
    kNoSuchInstance = 0x81,
    kEndOfMibView = 0x82,
};

// The v2 exceptions: noSuchObject, noSuchInstance, endOfMibView.
inline bool isException(std::uint8_t type) {
    return type == kNoSuchObject || type == kNoSuchInstance || type == kEndOfMibView;
}

// A typed value, as received: the tag and the member that the tag selects.
struct Value {
    std::uint8_t type = kNull;
    std::int32_t number = 0;       // INTEGER
    std::uint32_t unsigned32 = 0;  // Counter32, Gauge32, Unsigned32, TimeTicks
    std::uint64_t counter64 = 0;   // Counter64
    std::string bytes;             // OCTET STRING, BITS, SEQUENCE, Opaque, IpAddress
    Oid object;                    // OBJECT IDENTIFIER
};

struct VarBind {
    Oid name;
    Value value;
};

using VarBindList = std::vector<VarBind>;

// The answer to a request: the agent's bindings, error status and index.
struct Response {
    VarBindList bindings;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
};

// PDU types that a request may carry.
enum PduType : std::uint8_t { kGetRequest = 0xA0, kGetNextRequest = 0xA1, kSetRequest = 0xA3 };

// Failure codes of the interface (see the README's table).
enum ErrorCode : int {
    kErrNone = 0,
    kErrBadAgent = 1,        // agent text cannot be resolved or is not a usable address
    kErrTimeout = 2,         // no answer within timeout x (retries + 1)
    kErrSessionOpen = 3,     // the transport or the session could not be set up
    kErrSend = 4,            // the request could not be built or sent
    kErrBadAnswer = 5,       // an answer came but holds no usable binding list
    kErrBadRequest = 6,      // the request itself is unusable (empty list, unknown PDU type)
    kErrNotInitialised = 7,  // the interface was used before initialise
    kErrInternal = 8,        // any other failure inside the SNMP library
};

}  // namespace orv::snmp
