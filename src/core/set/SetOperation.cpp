/*
 * Carries out one Set against an agent and puts the result into words for the message box and the
 * log. readCurrentValues and the read-back in sendSet share getObjects, which opens its own
 * session with the read options, while the Set itself goes over a session with the write options.
 * Values, bindings and log lines are matched to the items by position alone, so the same item list
 * in the same order has to serve all steps of one Set.
 */
#include "set/SetOperation.h"

#include <QStringList>

#include <optional>

#include "snmp/Session.h"

namespace orv {

namespace {

snmp::VarBindList namesOf(const std::vector<SetItem>& items) {
    snmp::VarBindList names;
    names.reserve(items.size());
    for (const SetItem& item : items) {
        names.push_back({item.object, snmp::Value{}});
    }
    return names;
}

snmp::OpenResult openSession(const SetTarget& target, const snmp::SessionOptions& options) {
    return snmp::Session::open(target.agent, options, target.timeoutMs, target.retries);
}

QString words(const std::string& text) {
    return QString::fromStdString(text);
}

// A status that errorStatusText has no words for is still shown, by its number.
QString statusWords(std::int32_t status) {
    const QString text = words(snmp::errorStatusText(status));
    return text.isEmpty() ? QStringLiteral("error status %1").arg(status) : text;
}

// A Get of the objects: every value, or why there is none. A v1 agent
// refuses the whole request for one object it does not have (noSuchName):
// then each object is asked for alone, and the one it does not have gets a
// NULL.
std::optional<snmp::VarBindList> getObjects(const SetTarget& target,
                                            const std::vector<SetItem>& items, QString& failure) {
    snmp::OpenResult opened = openSession(target, target.readOptions);
    if (!opened.session) {
        failure = words(opened.error.reason);
        return std::nullopt;
    }
    snmp::Session& session = *opened.session;
    const std::optional<snmp::Response> answer = session.request(snmp::kGetRequest, namesOf(items));
    if (!answer) {
        failure = words(session.lastReason());
        return std::nullopt;
    }
    // True as soon as one binding holds an exception; the others may hold values. With status 2
    // this tells an answer worth keeping from a plain noSuchName, which calls for the single Gets
    // below.
    const bool exceptionsOnly = [&] {
        for (const snmp::VarBind& b : answer->bindings) {
            if (snmp::isException(b.value.type)) {
                return true;
            }
        }
        return false;
    }();
    if (answer->errorStatus == 0 || (answer->errorStatus == 2 && exceptionsOnly)) {
        // Callers pair values with items by position, so an answer with another count would put
        // values beside the wrong objects.
        if (answer->bindings.size() != items.size()) {
            failure = QStringLiteral("The agent answered with %1 bindings for %2 objects.")
                          .arg(answer->bindings.size())
                          .arg(items.size());
            return std::nullopt;
        }
        return answer->bindings;
    }
    // Only status 2 (noSuchName) leads on to single Gets; any other error ends the read here with
    // its words as the failure.
    if (answer->errorStatus != 2) {
        failure = statusWords(answer->errorStatus);
        return std::nullopt;
    }
    snmp::VarBindList values;
    // A request without an answer gives up the whole read, while an error status costs only that
    // object its value. If the second of three objects is missing, the list becomes value, NULL,
    // value, so it still has one entry per item.
    for (const SetItem& item : items) {
        const std::optional<snmp::Response> one =
            session.request(snmp::kGetRequest, {{item.object, snmp::Value{}}});
        if (!one) {
            failure = words(session.lastReason());
            return std::nullopt;
        }
        if (one->errorStatus == 0 && one->bindings.size() == 1) {
            values.push_back(one->bindings.front());
        } else {
            values.push_back({item.object, snmp::Value{}});
        }
    }
    return values;
}

}  // namespace

// getObjects writes straight into current.failure, so after a failed read `values` is empty and
// the reason is already in place.
CurrentValues readCurrentValues(const SetTarget& target, const std::vector<SetItem>& items) {
    CurrentValues current;
    if (const std::optional<snmp::VarBindList> bindings =
            getObjects(target, items, current.failure)) {
        for (const snmp::VarBind& b : *bindings) {
            current.values.push_back(b.value);
        }
    }
    return current;
}

QString refusalReason(std::int32_t errorStatus, std::int32_t errorIndex,
                      const std::vector<SetItem>& items) {
    QString object;
    // The index counts from 1: with three items, 2 names items[1], while 0 or 4 names none.
    // Without a usable index a lone item must be the one refused; among several the sentence goes
    // out without a name. The lower bound is checked first because a negative index would turn
    // into a huge size_t in the cast.
    if (errorIndex >= 1 && static_cast<std::size_t>(errorIndex) <= items.size()) {
        object = items[static_cast<std::size_t>(errorIndex - 1)].name;
    } else if (items.size() == 1) {
        object = items.front().name;
    }
    QString what = statusWords(errorStatus);
    // Sentences follow this one, so it needs a full stop, but not a second one if the words
    // already end in one.
    if (!what.endsWith(QLatin1Char('.'))) {
        what += QLatin1Char('.');
    }
    const QString nothing =
        QStringLiteral("Nothing was changed: an agent makes all of a Set or none of it.");
    if (object.isEmpty()) {
        return QStringLiteral("%1 %2").arg(what, nothing);
    }
    return QStringLiteral("%1: %2 %3").arg(object, what, nothing);
}

// The outcome starts as Failed, and the returns before an answer leave it so; only an answer makes
// it Refused or Done. A failed read-back does not undo Done: it fills readBackFailure and leaves
// readBack empty.
SetOutcome sendSet(const SetTarget& target, const std::vector<SetItem>& items) {
    SetOutcome outcome;
    const QString agent = QString::fromStdString(target.agent);
    snmp::OpenResult opened = openSession(target, target.writeOptions);
    if (!opened.session) {
        outcome.text = QStringLiteral("The Set could not be sent to %1.").arg(agent);
        // No request has left yet at this point, so it is certain that nothing was changed.
        outcome.reason = words(opened.error.reason) + QStringLiteral(" Nothing was changed.");
        outcome.logOutcome = QStringLiteral("not sent: ") + words(opened.error.reason);
        return outcome;
    }
    // All bindings travel in one request, because the all-or-none promise of a Set holds within a
    // single request only.
    snmp::VarBindList bindings;
    bindings.reserve(items.size());
    for (const SetItem& item : items) {
        bindings.push_back({item.object, item.value});
    }
    const std::optional<snmp::Response> answer =
        opened.session->request(snmp::kSetRequest, bindings);
    if (!answer) {
        const QString why = words(opened.session->lastReason());
        // After a time-out the agent may have made the change and only its answer been lost. The
        // text therefore says that the result is not known, unlike the one for a session that did
        // not open.
        if (opened.session->lastError() == snmp::kErrTimeout) {
            outcome.text = QStringLiteral("%1 did not answer the Set.").arg(agent);
            outcome.reason =
                why + QStringLiteral(
                          " An agent drops a request of a community it does not know without a "
                          "word: the write community may be wrong (Agent Settings). Whether "
                          "anything was changed is not known; Get the objects to see.");
            outcome.logOutcome = QStringLiteral("no answer: ") + why;
        } else {
            outcome.text = QStringLiteral("The Set could not be sent to %1.").arg(agent);
            outcome.reason = why;
            outcome.logOutcome = QStringLiteral("failed: ") + why;
        }
        return outcome;
    }
    outcome.errorStatus = answer->errorStatus;
    outcome.errorIndex = answer->errorIndex;
    if (answer->errorStatus != 0) {
        outcome.kind = SetOutcome::Kind::Refused;
        outcome.text = QStringLiteral("%1 refused the Set.").arg(agent);
        outcome.reason = refusalReason(answer->errorStatus, answer->errorIndex, items);
        // The log names the binding only if the index points into the items, so an index of 0 adds
        // no "(binding 0)".
        const bool failing =
            answer->errorIndex >= 1 && static_cast<std::size_t>(answer->errorIndex) <= items.size();
        outcome.logOutcome =
            QStringLiteral("refused: ") + statusWords(answer->errorStatus) +
            (failing ? QStringLiteral(" (binding %1)").arg(answer->errorIndex) : QString());
        return outcome;
    }
    outcome.kind = SetOutcome::Kind::Done;
    outcome.logOutcome = QStringLiteral("set");
    // The write session is finished with; it is closed before getObjects opens another one with
    // the read options. `opened.session` is empty from here on.
    opened.session.reset();
    if (std::optional<snmp::VarBindList> back =
            getObjects(target, items, outcome.readBackFailure)) {
        outcome.readBack = std::move(*back);
    }
    return outcome;
}

QList<SetLogLine> setLogLines(const QDateTime& time, const QString& agent,
                              const std::vector<SetItem>& items, const QStringList& oldValues,
                              const SetOutcome& outcome) {
    QList<SetLogLine> lines;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const qsizetype at = static_cast<qsizetype>(i);
        // `oldValues` may be shorter than the items, for instance empty after a failed read; the
        // lines beyond its end get an empty old value. The outcome is the same on each line, since
        // the Set succeeds or fails as a whole.
        lines.push_back({time, agent, items[i].name,
                         at < oldValues.size() ? oldValues[at] : QString(), items[i].valueText,
                         outcome.logOutcome});
    }
    return lines;
}

}  // namespace orv
