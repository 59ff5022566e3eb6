/*
 * Defines the two process-wide atomics, which start at the default values.
 */
#include "QuerySettings.h"

namespace orv {

std::atomic<std::int32_t> TimeOut{kDefaultTimeOut};
std::atomic<std::int32_t> Retries{kDefaultRetries};

}  // namespace orv
