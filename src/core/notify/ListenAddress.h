// Inside the receiver only: an address it listens on, and whether a port
// can be bound there before net-snmp is asked to.
#pragma once

#include <cstdint>
#include <string>

namespace orv::notify::detail {

// One address to listen on.
struct Endpoint {
    bool v6 = false;
    bool loopback = false;
    std::uint16_t port = 0;

    std::string address() const {
        if (v6) {
            return loopback ? "::1" : "::";
        }
        return loopback ? "127.0.0.1" : "0.0.0.0";
    }
    std::string shown() const {
        return v6 ? "[" + address() + "]:" + std::to_string(port)
                  : address() + ":" + std::to_string(port);
    }
    // net-snmp's transport specification.
    std::string spec() const { return (v6 ? "udp6:" : "udp:") + shown(); }
};

// Binds a plain socket to the endpoint as net-snmp would (IPv6 only for an
// IPv6 address, no address reuse) and lets it go again: 0 when the bind
// works, else its errno. net-snmp closes its socket after a failed bind and
// does not keep bind's errno, so the reason is learnt here first.
int tryBind(const Endpoint& endpoint);

// The running program's path, which the command that grants it the
// privilege of low ports names.
std::string programPath();

}  // namespace orv::notify::detail
