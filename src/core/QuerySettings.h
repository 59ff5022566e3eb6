// Process-wide session settings, read by the query worker without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace orv {

// Session timeout in milliseconds.
extern std::atomic<std::int32_t> TimeOut;
// Session retry count.
extern std::atomic<std::int32_t> Retries;

constexpr std::int32_t kDefaultTimeOut = 6000;
constexpr std::int32_t kDefaultRetries = 3;

}  // namespace orv
