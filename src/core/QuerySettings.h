// The timeout and retries of the Options dialog. The main window holds them:
// it reads them from the settings store at start, sets them when Options
// closes with OK, writes them back at exit, and copies them into each query's
// request (QueryRequest::timeoutMs and retries) when the query starts; the
// query's thread uses that copy only.
#pragma once

#include <cstdint>

namespace orv {

constexpr std::int32_t kDefaultTimeOut = 6000;
constexpr std::int32_t kDefaultRetries = 3;

struct QuerySettings {
    // The time a request waits for an answer before it is sent again, in
    // milliseconds.
    std::int32_t timeOut = kDefaultTimeOut;
    // How often a request without an answer is sent again.
    std::int32_t retries = kDefaultRetries;
};

}  // namespace orv
