// The timeout and retries of the Options dialog, for every query. The main
// window reads them from the settings store at start, sets them when Options
// closes with OK, writes them back at exit, and copies them into each query's
// request (QueryRequest::timeoutMs and retries) when the query starts; the
// query's thread uses that copy only. Atomic, so that any thread may read them.
#pragma once

#include <atomic>
#include <cstdint>

namespace orv {

// The time a request waits for an answer before it is sent again, in
// milliseconds.
extern std::atomic<std::int32_t> TimeOut;
// How often a request without an answer is sent again.
extern std::atomic<std::int32_t> Retries;

constexpr std::int32_t kDefaultTimeOut = 6000;
constexpr std::int32_t kDefaultRetries = 3;

}  // namespace orv
