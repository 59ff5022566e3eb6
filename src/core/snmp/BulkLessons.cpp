/*
 * Keeps one table of lessons by agent text for the whole process; reading, merging and clearing
 * each hold its mutex throughout.
 */
#include "snmp/BulkLessons.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace orv::snmp {

namespace {

struct Lessons {
    std::mutex mutex;
    std::map<std::string, BulkLesson> byAgent;
};

// Built on first use, which C++ makes thread-safe for a local static.
Lessons& lessons() {
    static Lessons instance;
    return instance;
}

}  // namespace

BulkLesson bulkLesson(const std::string& agent) {
    Lessons& all = lessons();
    std::lock_guard<std::mutex> lock(all.mutex);
    const auto it = all.byAgent.find(agent);
    return it == all.byAgent.end() ? BulkLesson{} : it->second;
}

void learnBulkLesson(const std::string& agent, const BulkLesson& lesson) {
    // Returns before operator[] below would add an empty entry.
    if (!lesson.getNextOnly && lesson.ceiling <= 0) {
        return;
    }
    Lessons& all = lessons();
    std::lock_guard<std::mutex> lock(all.mutex);
    BulkLesson& known = all.byAgent[agent];
    known.getNextOnly = known.getNextOnly || lesson.getNextOnly;
    // 0 means no ceiling, so it must stay out of std::min: 0 then 20 gives 20, a later 10 gives
    // 10, and 50 leaves 10.
    if (lesson.ceiling > 0) {
        known.ceiling =
            known.ceiling > 0 ? std::min(known.ceiling, lesson.ceiling) : lesson.ceiling;
    }
}

void forgetBulkLessons() {
    Lessons& all = lessons();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.byAgent.clear();
}

}  // namespace orv::snmp
