#include "snmp/Library.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>

namespace orv::snmp {

namespace {

std::mutex g_initMutex;
bool g_initialised = false;

// Nothing on the terminal: every message of the library goes to a handler
// that drops it. No configuration files, no persistent state.
void silenceLibrary() {
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SAVE_MIB_DESCRS, 0);
}

// MIB folders: the program's own, the user's, then the system's.
std::string mibDirectories(const std::string& programMibDir) {
    std::string dirs;
    auto add = [&dirs](const std::string& d) {
        if (d.empty()) {
            return;
        }
        if (!dirs.empty()) {
            dirs += ENV_SEPARATOR;
        }
        dirs += d;
    };
    add(programMibDir);
    if (const char* home = std::getenv("HOME")) {
        add(std::string(home) + "/.snmp/mibs");
    }
    add("/usr/local/share/snmp/mibs");
    add("/usr/share/snmp/mibs");
    add("/usr/share/snmp/mibs/iana");
    add("/usr/share/snmp/mibs/ietf");
    return dirs;
}

}  // namespace

void initialise(const std::string& programMibDir) {
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initialised) {
        return;
    }
    silenceLibrary();
    netsnmp_set_mib_directory(mibDirectories(programMibDir).c_str());

    init_snmp("orvane");
    // Load every module of every folder, so that names work for whatever the
    // user put there.
    read_all_mibs();
    g_initialised = true;
}

bool isInitialised() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    return g_initialised;
}

namespace detail {

std::mutex& mibMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace detail

}  // namespace orv::snmp
