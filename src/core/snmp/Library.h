// Setting net-snmp up for the program: once, silent, no configuration files,
// every MIB module of the program's, the user's and the system's folders.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace orv::snmp {

// Sets the library up once, on the UI thread, before any session is opened:
// no user or system snmp.conf is read, nothing is printed, and MIB modules are
// loaded from `programMibDir` (may be empty), the per-user and the system MIB
// folders before it returns. Later calls do nothing.
void initialise(const std::string& programMibDir);
// Sets the library up as initialise does, but loads no MIB module: names
// stay numeric until modules are loaded (mib::loadModules, mib::MibLoader).
// Later calls, and initialise after it, do nothing more.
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

// The MIB tree and net-snmp's parser keep global state; every use of it from
// any thread goes through this lock.
std::mutex& mibMutex();

// The lock for reading the MIB tree: waits while a load of MIB modules that
// has been announced (expectLoad) has not finished yet, so that names are
// made from the modules asked for.
std::unique_lock<std::mutex> lockMibTree();
// The same without waiting for a load: the lock is not owned while a load
// has been announced and not finished yet. Readers hold the tree for a moment
// only, so this waits for a moment at most; for the UI thread.
std::unique_lock<std::mutex> lockMibTreeUnlessLoading();
// Announces a load: lockMibTree waits from now on until as many loads have
// called loadDone. loadDone is called with mibMutex held, by the load.
void expectLoad();
void loadDone();
bool isLoadExpected();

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
