// Setting net-snmp up for the program: once, silent, no configuration files;
// the lock of its process-wide state.
// The MIB modules are loaded through mib::MibTree.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace orv::snmp {

// Sets the library up once, on the UI thread, before any session is opened:
// no user or system snmp.conf is read, nothing is printed, and no MIB module
// is loaded (names stay numeric until mib::MibTree loads modules). Later
// calls do nothing.
void setUp();
bool isInitialised();

namespace detail {
// net-snmp's process-wide state outside the MIB tree, which every session of
// the process shares: the USM user table (users that snmp_sess_open and an
// engine-ID discovery add, that dropStaleUsers removes, that every incoming
// SNMPv3 message is checked against), the engines' boots and times, the
// request, message and session id counters, the statistics, the error number
// and detail text of the last failure, the transport caches and the set-up
// (init_snmp). Every call of the SNMP layer that may reach it runs with this
// lock held: the set-up, opening and closing a session, sending a request,
// reading and processing what came in and the time-outs of requests, the
// edits of the user table. It is never held while waiting for the network
// (the select of a session's wait, a name's resolution), so one slow agent
// does not hold up the other sessions. Where both are needed, the MIB tree's
// lock comes first: nothing takes the tree's lock while holding this one.
// (The MIB parser's lookups also write the last error's number and text.)
std::unique_lock<std::mutex> lockNetSnmp();

// While one exists, the library's log messages that come from the thread that
// made it are handed to `sink` (priority, text as logged); every other
// message is dropped, as it is at any other time. One at a time.
class ParserLog {
public:
    explicit ParserLog(std::function<void(int priority, const char* text)> sink);
    ~ParserLog();
    ParserLog(const ParserLog&) = delete;
    ParserLog& operator=(const ParserLog&) = delete;
};
}  // namespace detail

}  // namespace orv::snmp
