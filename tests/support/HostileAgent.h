// A misbehaving SNMP agent for the robustness tests: tests/peers/hostile_agent.py
// on 127.0.0.1 at a free UDP port. The community of a request picks how it
// misbehaves ("garbage", "wrong-id", "cycle", "status-5", "delay-300", ...;
// the script's header lists them); "normal" is a well-behaved agent. The tree
// it serves lies under .1.3.6.1.4.1.99999.9 (rows .1.0 to .5.0). SNMPv3
// requests get Reports only: the engine-ID discovery works, and then the user
// name picks the Report ("not-in-time-window", "unknown-context", ...).
//
//     auto agent = orv::test::HostileAgent::Start();
//     QVERIFY2(agent, qPrintable(orv::test::HostileAgent::LastStartError()));
//
// The agent ends when the HostileAgent is destroyed, or with the test program
// (its standard input closes).
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QProcess;

namespace orv::test {

class HostileAgent {
public:
    static std::unique_ptr<HostileAgent> Start();
    static QString LastStartError();
    static QString Tree() { return QStringLiteral(".1.3.6.1.4.1.99999.9"); }

    ~HostileAgent();
    HostileAgent(const HostileAgent&) = delete;
    HostileAgent& operator=(const HostileAgent&) = delete;

    quint16 Port() const { return port_; }
    QString Address() const;  // "127.0.0.1:<port>"

private:
    HostileAgent() = default;

    quint16 port_ = 0;
    std::unique_ptr<QProcess> process_;
};

}  // namespace orv::test
