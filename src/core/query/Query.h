// One query from the three inputs to its rows: Get, GetNext, or a Walk of a
// subtree or of the agent's whole tree. It runs on the calling thread (the
// query's own thread) and tells an observer what happens, in order; it knows
// nothing of windows.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "render/Render.h"
#include "snmp/SessionOptions.h"

namespace orv::mib {
class MibTree;
}

namespace orv {

// What a query does. The numbers are the stored action index; any other
// stored value may occur and makes a query that sends nothing.
enum class QueryAction : std::int32_t { Get = 1, GetNext = 2, Walk = 3 };

// The inputs of one query, taken once when it is started.
struct QueryRequest {
    QueryAction action = QueryAction::Get;
    QString agent;
    // The second input box: the community (v1, v2c), or for SNMPv3 the user
    // (the security name).
    QString community;
    QString oidText;
    std::int32_t timeoutMs = 6000;
    std::int32_t retries = 3;
    // How to talk to the agent (its AgentSettings, and for SNMPv3 the
    // passphrases); SNMPv2c by default. Its community or security name is
    // not looked at: `community` fills it in.
    snmp::SessionOptions session;
    // The MIB tree that turns the OID text into an OID and names the rows;
    // it outlives the query. Without one no OID text is converted (only the
    // whole tree can be walked) and rows have no MIB name.
    const mib::MibTree* mib = nullptr;
};

// What a query reports; every call comes on the query's own thread.
class QueryObserver {
public:
    virtual ~QueryObserver() = default;
    // The session is open and the request is about to go out ("Updating...").
    virtual void busy() = 0;
    // One binding of the answer, named and rendered.
    virtual void row(const ResultRow& row) = 0;
    // A row of a walk, with work for the query's thread to do while the row
    // is being added: `meanwhile` prepares the walk's next row. The row is
    // added before this returns, as with row(row).
    virtual void walkRow(const ResultRow& row, const std::function<void()>& meanwhile) {
        this->row(row);
        meanwhile();
    }
    // A failure; returns once the user has seen it. `reason` may be empty.
    virtual void error(const QString& text, const QString& reason) = 0;
    // The requests are over: the busy state ends.
    virtual void ready() = 0;
    // The session has been closed: the last call of a query that got busy.
    virtual void closed() = 0;
    // Read after every row of a walk: true ends the walk there.
    virtual bool stopRequested() const = 0;
};

// Whether a Walk's OID text stands for the whole tree: "ALL" in any letter
// case (a to z only), nothing added or removed.
bool isWholeTreeText(const QString& text);

// Runs one query:
// 1. An empty agent, community or OID text: error (the empty-inputs message), nothing else.
// 2. The start OID: for a Walk of the whole tree .1, else the OID text
//    converted (MibTree::toOid); one that cannot be converted: error
//    (invalid OID), nothing else.
// 3. The session, with the request's session options and the community
//    text as community or user; one that cannot be opened: error (open
//    error and reason), nothing else.
// 4. busy().
// 5. Get or GetNext: one request; its binding is a row, an error status an
//    error. Walk: GetNexts, each asking for the successor of the last row,
//    until error status 2 (noSuchName, endOfMibView included) or a name
//    outside the subtree (both end it quietly), another error status (error),
//    an empty answer, a name that does not come after the one asked about
//    (error), or stopRequested() after a row. A failed request is an error
//    with its reason; so is an exception thrown meanwhile (its what()).
// 6. ready(), the session is closed, closed().
void runQuery(const QueryRequest& request, QueryObserver& observer);

}  // namespace orv
