// The SNMPv3 passphrases of the agents, and the write communities of v1 and
// v2c agents (kept the same way). They are held in memory for the
// program's run, per agent text (matched as the agent settings are), and for
// an agent whose settings say so, also in the desktop's Secret Service
// through QtKeychain, under the service "Orvane" and the agent's settings
// key. Never in the settings store, a log, a message or a command line.
//
// QtKeychain's jobs answer asynchronously. The calls here wait for them in a
// local event loop that takes no user input (so no command can run in the
// meantime). The keyring is asked only when the Agent Settings dialog opens
// (whether it answers, once per run, and the agent's remembered passphrases)
// or closes with OK (storing or removing them), and at the first query to an
// agent whose passphrases are remembered but not yet in memory. Each of these
// user steps waits timeoutMs() at most in all, however many entries it reads
// or writes: its calls share one deadline (see Step).
#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

#include "snmp/SessionOptions.h"

namespace orv {

struct AgentSettings;

class PassphraseStore : public QObject {
    Q_OBJECT
public:
    struct Passphrases {
        snmp::Secret authentication;
        snmp::Secret privacy;
    };

    // One user step: while one lives, every keyring call of this store shares
    // its deadline, timeoutMs() from the creation of the outermost one. A
    // call made outside a step is a step of its own. A call that finds the
    // deadline passed asks the keyring nothing and fails as one that got no
    // answer.
    class Step {
    public:
        explicit Step(PassphraseStore& store);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        PassphraseStore& m_store;
    };

    explicit PassphraseStore(QObject* parent = nullptr);
    ~PassphraseStore() override;

    // The keyring's service name.
    static QString serviceName();
    // The keyring entries of an agent text: its settings key with
    // "Authentication" or "Privacy" added.
    static QString keyringKey(const QString& agentText, bool privacy);

    // How long a user step may wait for the keyring in all (5000 ms unless set).
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // In memory, for this run.
    bool contains(const QString& agentText) const;
    // The agent text's passphrases, empty ones when none are held.
    Passphrases passphrases(const QString& agentText) const;
    void keep(const QString& agentText, const Passphrases& passphrases);
    void forget(const QString& agentText);

    // Whether a Secret Service answers: asked once, the first time this is
    // called, with a read of an entry that does not exist. (Asked again next
    // time when the step's deadline had passed before it could ask.)
    bool keyringAvailable();
    // Why it does not, in words; empty when it does or before it was asked.
    QString keyringProblem() const { return m_problem; }

    // The keyring's entries of an agent text, both of them (authentication
    // and privacy). False or nothing, with the reason in `error`, on failure:
    // the keyring's own reason, or that it did not answer in time. Loading
    // also gives nothing, with that reason, when neither entry exists;
    // removing entries that do not exist succeeds.
    bool saveToKeyring(const QString& agentText, const Passphrases& passphrases, QString* error);
    std::optional<Passphrases> loadFromKeyring(const QString& agentText, QString* error);
    bool removeFromKeyring(const QString& agentText, QString* error);

    // The passphrases that a query to the agent uses under `settings`: none
    // unless it is SNMPv3 with authentication; those in memory; when there
    // are none and the settings remember them, the keyring's, which are kept
    // in memory from then on. A keyring that fails or does not answer gives
    // none: the query then reports the passphrase as missing, with where to
    // type it.
    Passphrases forQuery(const QString& agentText, const AgentSettings& settings);

    // The write community of a v1 or v2c agent: in memory for this run, and
    // in the keyring (entry: the settings key with "WriteCommunity" added)
    // when its settings remember passphrases. Empty: the agent's Set uses
    // the Community box's text.
    static QString writeCommunityKey(const QString& agentText);
    bool hasWriteCommunity(const QString& agentText) const;
    snmp::Secret writeCommunity(const QString& agentText) const;
    // An empty one is forgotten.
    void keepWriteCommunity(const QString& agentText, const snmp::Secret& community);
    bool saveWriteCommunityToKeyring(const QString& agentText, const snmp::Secret& community,
                                     QString* error);
    // Nothing, with the reason, on failure or when there is no entry.
    std::optional<snmp::Secret> loadWriteCommunityFromKeyring(const QString& agentText,
                                                              QString* error);
    bool removeWriteCommunityFromKeyring(const QString& agentText, QString* error);
    // The write community a Set to the agent uses under `settings`: the one
    // in memory; when there is none and the settings remember passphrases,
    // the keyring's (kept in memory from then on); else empty.
    snmp::Secret writeCommunityForSet(const QString& agentText, const AgentSettings& settings);

private:
    enum class Probe { NotAsked, Answers, Fails };

    // One keyring entry, within the current step's time. A read of an entry
    // that is not there gives nothing with `missing` set.
    bool writeEntry(const QString& key, const snmp::Secret& secret, QString* error);
    std::optional<snmp::Secret> readEntry(const QString& key, bool& missing, QString* error);
    bool deleteEntry(const QString& key, QString* error);

    QHash<QString, Passphrases> m_memory;
    QHash<QString, snmp::Secret> m_writeCommunities;
    Probe m_probe = Probe::NotAsked;
    QString m_problem;
    int m_timeoutMs = 5000;
    // The deadline of the current step, and how many Steps are open.
    QDeadlineTimer m_deadline;
    int m_stepDepth = 0;
};

}  // namespace orv
