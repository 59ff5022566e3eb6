#include "snmp/Library.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <mutex>
#include <thread>

namespace orv::snmp {

namespace {

std::mutex g_initMutex;
bool g_initialised = false;

// The parser's messages of a load in progress, and for whom.
std::mutex g_logMutex;
std::function<void(int, const char*)> g_logSink;
std::thread::id g_logThread;

// The library's one log handler: the messages of a load go to it, every
// other message is dropped. Nothing reaches the terminal.
int handleLog(netsnmp_log_handler*, int priority, const char* text) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logSink && text && std::this_thread::get_id() == g_logThread) {
        g_logSink(priority, text);
    }
    return 1;
}

// Nothing on the terminal: every message of the library goes to our handler.
// No configuration files, no persistent state. The parser reports errors and
// warnings (to the handler) and keeps descriptions for the detail dialog.
void silenceLibrary() {
    snmp_disable_log();
    if (netsnmp_log_handler* logh =
            netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG)) {
        logh->handler = handleLog;
    }
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_SAVE_MIB_DESCRS, 1);
    // A DISPLAY-HINT's hex bytes with two digits ("00:1a", not "0:1a").
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_2DIGIT_HEX_OUTPUT, 1);
}

// Sets the library up with no MIB folder: the modules come with
// mib::MibTree::loadModules.
void setUpLocked() {
    auto netSnmp = detail::lockNetSnmp();
    silenceLibrary();
    netsnmp_set_mib_directory("");
    init_snmp("orvane");
    g_initialised = true;
}

}  // namespace

void setUp() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (!g_initialised) {
        setUpLocked();
    }
}

bool isInitialised() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    return g_initialised;
}

namespace detail {

std::unique_lock<std::mutex> lockNetSnmp() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}
ParserLog::ParserLog(std::function<void(int, const char*)> sink) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logSink = std::move(sink);
    g_logThread = std::this_thread::get_id();
}

ParserLog::~ParserLog() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logSink = nullptr;
    g_logThread = std::thread::id();
}

}  // namespace detail

}  // namespace orv::snmp
