// Setting net-snmp up for the program: once, silent, no configuration files.
// The MIB modules are loaded through mib::MibTree.
#pragma once

#include <functional>
#include <string>

namespace orv::snmp {

// Sets the library up once, on the UI thread, before any session is opened:
// no user or system snmp.conf is read, nothing is printed, and no MIB module
// is loaded (names stay numeric until mib::MibTree loads modules). Later
// calls do nothing.
void setUp();
bool isInitialised();

namespace detail {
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
