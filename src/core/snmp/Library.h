// Setting net-snmp up for the program: once, silent, no configuration files,
// every MIB module of the program's, the user's and the system's folders.
#pragma once

#include <mutex>
#include <string>

namespace orv::snmp {

// Sets the library up once, on the UI thread, before any session is opened:
// no user or system snmp.conf is read, nothing is printed, and MIB modules are
// loaded from `programMibDir` (may be empty), the per-user and the system MIB
// folders. Later calls do nothing.
void initialise(const std::string& programMibDir);
bool isInitialised();

namespace detail {
// The MIB tree and net-snmp's parser keep global state; every use of it from
// any thread goes through this lock.
std::mutex& mibMutex();
}  // namespace detail

}  // namespace orv::snmp
