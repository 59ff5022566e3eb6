// One Set from its values to what the agent made of them, without any
// window, on the calling thread (a worker's): the values now, read with a Get
// for the confirmation; the Set of every binding in one request, with the
// write credentials; each object read back. And the lines of the Set log.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "set/SetLog.h"
#include "snmp/SessionOptions.h"
#include "snmp/Types.h"

namespace orv {

// The agent of a Set and how to talk to it: `readOptions` for the Gets
// before and after, `writeOptions` for the Set (the write community, or for
// SNMPv3 the same user and keys).
struct SetTarget {
    std::string agent;
    snmp::SessionOptions readOptions;
    snmp::SessionOptions writeOptions;
    std::int32_t timeoutMs = 6000;
    std::int32_t retries = 3;
};

// One binding of a Set: the object, its name as shown (the MIB name, else
// the dotted OID), the value, and that value as the confirmation shows it.
struct SetItem {
    snmp::Oid object;
    QString name;
    snmp::Value value;
    QString valueText;
};

// The values of the objects now: one per item, in order (a v2 exception
// for an object the agent does not have, or a NULL when a v1 agent said
// noSuchName). `failure` says why nothing could be read (empty when read).
struct CurrentValues {
    std::vector<snmp::Value> values;
    QString failure;
};

CurrentValues readCurrentValues(const SetTarget& target, const std::vector<SetItem>& items);

struct SetOutcome {
    enum class Kind {
        Done,     // the agent made every change
        Refused,  // the agent answered with an error status: nothing was changed
        Failed,   // no answer, or the request could not be sent
    };
    Kind kind = Kind::Failed;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    // What a message box says: its text, and its reason line.
    QString text;
    QString reason;
    // Done: the objects as read back afterwards, in order; `readBackFailure`
    // says why they could not be read (empty when read).
    snmp::VarBindList readBack;
    QString readBackFailure;
    // The outcome in the log: "set", or why not.
    QString logOutcome;
};

// Sends the Set, then reads the objects back.
SetOutcome sendSet(const SetTarget& target, const std::vector<SetItem>& items);

// The reason line of a refusal: the failing object (the binding that
// `errorIndex` counts from 1; the first when the index names none), the
// error in words, and that nothing was changed.
QString refusalReason(std::int32_t errorStatus, std::int32_t errorIndex,
                      const std::vector<SetItem>& items);

// The log's lines of a Set that was sent: one per binding, `oldValues` as
// the confirmation showed them.
QList<SetLogLine> setLogLines(const QDateTime& time, const QString& agent,
                              const std::vector<SetItem>& items, const QStringList& oldValues,
                              const SetOutcome& outcome);

}  // namespace orv
