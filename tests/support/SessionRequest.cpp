/*
 * Passes one request to the session and, when an answer comes, moves its parts into the caller's
 * variables; an answer with an error status also counts as true.
 */
#include "SessionRequest.h"

#include <optional>
#include <utility>

namespace orv::test {

bool sendRequest(snmp::Session& session, std::uint8_t pdu, snmp::VarBindList& list,
                 std::int32_t& status, std::int32_t& index) {
    std::optional<snmp::Response> response = session.request(pdu, list);
    if (!response) {
        return false;
    }
    list = std::move(response->bindings);
    status = response->errorStatus;
    index = response->errorIndex;
    return true;
}

}  // namespace orv::test
