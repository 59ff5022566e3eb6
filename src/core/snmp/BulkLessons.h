// What GetBulk taught about each agent text during this run of the program:
// an agent that refused GetBulk (an error status, or bindings out of the
// walk's order) is walked with plain GetNext from the start next time, and
// one that answered tooBig gets GetBulks no larger than the size that
// worked. Shared by every session of the process, on any thread.
#pragma once

#include <string>

namespace orv::snmp {

struct BulkLesson {
    bool getNextOnly = false;  // GetBulk was refused: walk with GetNext
    int ceiling = 0;           // largest max-repetitions that worked; 0: none learnt
};

// What has been learnt of `agent` (the agent text as the session was opened with it).
BulkLesson bulkLesson(const std::string& agent);
// Adds to what is known of `agent`: a refusal stays, a ceiling only goes down.
void learnBulkLesson(const std::string& agent, const BulkLesson& lesson);
// Forgets every agent (for tests that reuse one agent text).
void forgetBulkLessons();

}  // namespace orv::snmp
