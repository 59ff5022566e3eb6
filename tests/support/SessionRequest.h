// One SNMP request of the core tests in the shape they use: the answer's
// bindings replace the request's, the error status and index come back
// beside them.
#pragma once

#include <cstdint>

#include "snmp/Session.h"

namespace orv::test {

// Sends `pdu` with `list` over `session`. False when no answer came (the
// session's lastError tells why); `list`, `status` and `index` are then unchanged.
bool sendRequest(snmp::Session& session, std::uint8_t pdu, snmp::VarBindList& list,
                 std::int32_t& status, std::int32_t& index);

}  // namespace orv::test
