/*
 * Tests whether a UDP endpoint can be bound and words the reason when it cannot. tryBind opens a
 * short-lived socket and returns an errno value, and bindErrorText turns such a value into advice
 * for the user. programPath supplies the path that the advice on low ports puts into its command.
 */
#include "notify/ListenAddress.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "notify/Receiver.h"

namespace orv::notify {

namespace detail {

int tryBind(const Endpoint& endpoint) {
    const int fd = socket(endpoint.v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // A machine without IPv6 typically ends here with EAFNOSUPPORT, which the receiver's
        // start() treats like a missing address.
        return errno;
    }
    int rc = 0;
    if (endpoint.v6) {
        const int one = 1;
        // Without this a socket on "::" could claim the port for IPv4 too and clash with a
        // listener on 0.0.0.0.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(endpoint.port);
        address.sin6_addr = endpoint.loopback ? in6addr_loopback : in6addr_any;
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(endpoint.port);
        address.sin_addr.s_addr = htonl(endpoint.loopback ? INADDR_LOOPBACK : INADDR_ANY);
        rc = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    // errno is saved before close, which may overwrite it.
    const int error = rc == 0 ? 0 : errno;
    close(fd);
    return error;
}

std::string programPath() {
    // Qt knows the path only once an application object exists; without one the link in /proc is
    // read.
    if (QCoreApplication::instance()) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) {
            return path.toStdString();
        }
    }
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure a placeholder stands in the command.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length))
                      : std::string("<path of the program>");
}

}  // namespace detail

// `error` is an errno value, from tryBind or from opening the transport. Values without a case of
// their own get the system's text.
std::string bindErrorText(int error, const std::string& address, std::uint16_t port,
                          const std::string& program) {
    const std::string where = "UDP port " + std::to_string(port) + " on " + address;
    switch (error) {
        case EACCES:
        case EPERM:
            return "Orvane may not listen on " + where +
                   ": ports below 1024 need a privilege that this program does not have. "
                   "Grant it once with the command\n"
                   "    setcap 'cap_net_bind_service=+ep' " +
                   program +
                   "\n(as root), or listen on a port of 1024 or above and point the device, or a "
                   "port forward, at that port.";
        case EADDRINUSE:
            return where +
                   " is in use by another program, such as snmptrapd. Stop that program, or "
                   "listen on another port.";
        case EADDRNOTAVAIL:
        case EAFNOSUPPORT:
            return "The address " + address + " is not available on this machine.";
        default:
            return where + " could not be opened: " + std::strerror(error) + ".";
    }
}

}  // namespace orv::notify
