#include "query/Query.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Strings.h"
#include "mib/MibTree.h"
#include "snmp/Oid.h"
#include "snmp/Session.h"

namespace orv {

namespace {

bool sameBinding(const snmp::VarBind& a, const snmp::VarBind& b) {
    return a.name == b.name && a.value.type == b.value.type && a.value.number == b.value.number &&
           a.value.unsigned32 == b.value.unsigned32 && a.value.counter64 == b.value.counter64 &&
           a.value.bytes == b.value.bytes && a.value.object == b.value.object;
}

// The agent's bindings, one by one, until the query ends; each report goes
// to the observer.
class QueryRun {
public:
    QueryRun(const QueryRequest& request, QueryObserver& observer)
        : m_request(request), m_observer(observer) {}

    void run();

private:
    bool startOid();
    snmp::SessionOptions sessionOptions() const;
    void requests();
    void single();
    void walk();
    void addRow(const snmp::VarBind& binding);
    ResultRow render(const snmp::VarBind& binding) const;
    void prepareNext();
    void requestFailed();

    const QueryRequest& m_request;
    QueryObserver& m_observer;
    bool m_wholeTree = false;
    snmp::Oid m_start;
    std::unique_ptr<snmp::Session> m_session;
    // The walk's next row, named and rendered from the bindings fetched
    // ahead while the UI thread added the row before it.
    std::optional<ResultRow> m_prepared;
};

void QueryRun::run() {
    // 1. The three inputs must not be empty.
    if (m_request.agent.isEmpty() || m_request.community.isEmpty() || m_request.oidText.isEmpty()) {
        m_observer.error(str::emptyInputs(), QString());
        return;
    }

    // 2. The start OID.
    if (!startOid()) {
        m_observer.error(str::invalidOid(m_request.oidText), QString());
        return;
    }

    // 3. The session.
    snmp::OpenResult opened = snmp::Session::open(m_request.agent.toStdString(), sessionOptions(),
                                                  m_request.timeoutMs, m_request.retries);
    if (!opened.session) {
        m_observer.error(str::openError(opened.error.code),
                         QString::fromStdString(opened.error.reason));
        return;
    }
    m_session = std::move(opened.session);

    // 4. Busy.
    m_observer.busy();

    // 5. The request, or the chain of requests of a walk.
    try {
        requests();
    } catch (const std::exception& e) {
        m_observer.error(QString::fromUtf8(e.what()), QString());
    }

    // 6. Ready again, session closed.
    m_observer.ready();
    m_session.reset();
    m_observer.closed();
}

bool QueryRun::startOid() {
    m_wholeTree = m_request.action == QueryAction::Walk && isWholeTreeText(m_request.oidText);
    if (m_wholeTree) {
        m_start = snmp::Oid{1};
        return true;
    }
    return m_request.mib && m_request.mib->toOid(m_request.oidText.toStdString(), m_start);
}

snmp::SessionOptions QueryRun::sessionOptions() const {
    snmp::SessionOptions options = m_request.session;
    if (options.version == snmp::Version::V3) {
        options.community.clear();
        options.securityName = m_request.community.toStdString();
    } else {
        options.community = m_request.community.toStdString();
        options.securityName.clear();
    }
    return options;
}

void QueryRun::requests() {
    switch (m_request.action) {
        case QueryAction::Get:
        case QueryAction::GetNext:
            single();
            break;
        case QueryAction::Walk:
            walk();
            break;
        default:
            break;  // a stored action outside the range: nothing is sent
    }
}

void QueryRun::single() {
    const std::uint8_t type =
        m_request.action == QueryAction::Get ? snmp::kGetRequest : snmp::kGetNextRequest;
    const std::optional<snmp::Response> response =
        m_session->request(type, snmp::VarBindList{snmp::VarBind{m_start, snmp::Value{}}});
    if (!response) {
        requestFailed();
    } else if (response->errorStatus > 0) {
        m_observer.error(str::requestStatus(response->errorStatus, response->errorIndex),
                         QString());
    } else {
        addRow(response->bindings.front());
    }
}

void QueryRun::walk() {
    const snmp::Oid root = m_wholeTree ? snmp::Oid() : m_start;
    m_session->setWalkScope(root);
    snmp::VarBindList names{snmp::VarBind{m_start, snmp::Value{}}};
    for (;;) {
        const snmp::Oid asked = names.front().name;
        std::optional<snmp::Response> response = m_session->request(snmp::kGetNextRequest, names);
        if (!response) {
            requestFailed();
            return;
        }
        const snmp::VarBindList& list = response->bindings;
        if (response->errorStatus == 2) {
            return;
        }
        if (!m_wholeTree && !list.empty() &&
            snmp::oidNCmp(root, list.front().name, root.size()) != 0) {
            return;
        }
        if (response->errorStatus > 0) {
            m_observer.error(str::requestStatus(response->errorStatus, response->errorIndex),
                             QString());
            return;
        }
        if (list.empty()) {
            return;
        }
        // An agent whose answers do not move forward would keep the walk
        // going for ever: the answer must come after the name asked about.
        if (snmp::oidCmp(list.front().name, asked) <= 0) {
            m_observer.error(str::oidNotIncreasing(oidText(list.front().name), oidText(asked)),
                             QString());
            return;
        }
        addRow(list.front());
        if (m_observer.stopRequested()) {
            return;
        }
        // The next request asks for the successor of the row just reported.
        names.assign(1, std::move(response->bindings.front()));
    }
}

ResultRow QueryRun::render(const snmp::VarBind& binding) const {
    std::string name;
    if (m_request.mib) {
        m_request.mib->nameOf(binding.name, name);
    }
    return renderBinding(binding, QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

void QueryRun::addRow(const snmp::VarBind& binding) {
    if (m_request.action != QueryAction::Walk) {
        m_observer.row(render(binding));
        return;
    }
    std::optional<ResultRow> row;
    row.swap(m_prepared);
    if (!row || !sameBinding(row->binding, binding)) {
        row = render(binding);
    }
    m_observer.walkRow(*row, [this] { prepareNext(); });
}

void QueryRun::prepareNext() {
    // The binding the next GetNext will be answered with, when it is at
    // hand: the row is the same as when it is rendered then.
    if (const snmp::VarBind* next = m_session->nextAhead()) {
        m_prepared = render(*next);
    }
}

void QueryRun::requestFailed() {
    m_observer.error(str::requestError(m_session->lastError()),
                     QString::fromStdString(m_session->lastReason()));
}

}  // namespace

bool isWholeTreeText(const QString& text) {
    if (text.size() != 3) {
        return false;
    }
    auto up = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
    };
    return up(text[0]) == QLatin1Char('A') && up(text[1]) == QLatin1Char('L') &&
           up(text[2]) == QLatin1Char('L');
}

void runQuery(const QueryRequest& request, QueryObserver& observer) {
    QueryRun(request, observer).run();
}

}  // namespace orv
