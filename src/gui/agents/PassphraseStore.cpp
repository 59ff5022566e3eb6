/*
 * Holds agent secrets in two in-memory hashes and moves them to and from the desktop keyring on
 * request. A public keyring call opens a Step, which fixes the shared deadline; writeEntry,
 * readEntry and deleteEntry then build one job each, and runJob turns its asynchronous answer into
 * a JobOutcome. These three use m_deadline as they find it, so they need an open Step. Saving,
 * loading and removing entries leaves the hashes alone: callers pair them with keep, forget or
 * keepWriteCommunity. Only forQuery and writeCommunityForSet join both sides, memory first, then
 * the keyring.
 */
#include "agents/PassphraseStore.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include <qt6keychain/keychain.h>

#include "Strings.h"
#include "agents/AgentSettings.h"

namespace orv {

namespace {

// What a finished job left behind: read by the waiting call, or by nobody
// when that call has given up (the job then ends on its own and deletes itself).
struct JobOutcome {
    // Stays false only when the deadline had passed before the job could start. keyringAvailable
    // uses this to tell "not asked" from "no answer".
    bool started = false;
    // While this is false, `error` still has its initial NoError, so success means finished and
    // NoError together.
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QByteArray data;
};

// The zeros have to be written first: clear() alone only lets go of the buffer and leaves its
// content in freed memory.
void wipe(QByteArray& bytes) {
    bytes.fill('\0');
    bytes.clear();
}

// Joins a fixed phrase and the keyring's own text: AccessDenied with "locked" gives "The keyring
// refused access: locked", and with an empty text "The keyring refused access.".
QString describe(QKeychain::Error error, const QString& text) {
    QString what;
    switch (error) {
        case QKeychain::NoBackendAvailable:
            what = QStringLiteral("No Secret Service is available");
            break;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            what = QStringLiteral("The keyring refused access");
            break;
        case QKeychain::NotImplemented:
            what = QStringLiteral("This desktop has no keyring that Orvane can use");
            break;
        default:
            what = QStringLiteral("The keyring failed");
            break;
    }
    return text.isEmpty() ? what + QLatin1Char('.') : what + QStringLiteral(": ") + text;
}

// Starts `job` and waits for it without taking user input, until `deadline`
// at most. The job deletes itself once it has finished; one that the
// deadline leaves no time for is not started at all.
std::shared_ptr<JobOutcome> runJob(QKeychain::Job* job, const QDeadlineTimer& deadline) {
    // Shared with the lambda below, because a job that outlives the wait still writes its result
    // here after this function has returned.
    auto outcome = std::make_shared<JobOutcome>();
    // A job that is never started never finishes, so it would not delete itself; it is deleted
    // here instead.
    if (deadline.hasExpired()) {
        delete job;
        return outcome;
    }
    outcome->started = true;
    QEventLoop loop;
    // Becomes null when `loop` goes out of scope, which keeps a late answer from calling quit() on
    // a destroyed loop.
    QPointer<QEventLoop> waiting(&loop);
    job->setAutoDelete(true);
    // Without a secure backend the job has to fail; the fallback would store the secret as plain
    // text.
    job->setInsecureFallback(false);
    // The job is the context object, so the connection lasts as long as the job and not just as
    // long as this wait.
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, waiting](QKeychain::Job* j) {
        outcome->finished = true;
        outcome->error = j->error();
        outcome->errorText = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j)) {
            outcome->data = read->binaryData();
        }
        if (waiting) {
            waiting->quit();
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The timer gets what is left of the shared deadline, not a fresh timeout: with 5000 ms in all
    // and 3000 spent on an earlier entry, this wait ends after 2000.
    timer.start(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
    job->start();
    // A job may finish inside start(). Its quit() then came before the loop ran and would not stop
    // a later exec(), so the loop is entered only while the answer is outstanding.
    if (!outcome->finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return outcome;
}

// Names the whole step's limit, even when this entry had less time left. Dividing by 1000.0 keeps
// fractions: 5000 gives "5", 2500 gives "2.5".
QString noAnswer(int timeoutMs) {
    return QStringLiteral("The keyring did not answer within %1 seconds.")
        .arg(QString::number(timeoutMs / 1000.0));
}

}  // namespace

// Only the step that finds the depth at 0 sets the deadline. In forQuery the outer step does so;
// those opened inside keyringAvailable and loadFromKeyring just count up and gain no extra time.
PassphraseStore::Step::Step(PassphraseStore& store) : m_store(store) {
    if (m_store.m_stepDepth++ == 0) {
        m_store.m_deadline.setRemainingTime(m_store.m_timeoutMs);
    }
}

PassphraseStore::Step::~Step() {
    --m_store.m_stepDepth;
}

PassphraseStore::PassphraseStore(QObject* parent) : QObject(parent) {}

PassphraseStore::~PassphraseStore() = default;

// Part of the address of each keyring entry: under another name, entries stored earlier would not
// be found.
QString PassphraseStore::serviceName() {
    return QStringLiteral("Orvane");
}

// The suffix keeps an agent's entries apart, so it must differ from the other one here and from
// that of writeCommunityKey.
QString PassphraseStore::keyringKey(const QString& agentText, bool privacy) {
    return agentSettingsKey(agentText) +
           (privacy ? QStringLiteral("Privacy") : QStringLiteral("Authentication"));
}

// Also true for a kept pair whose passphrases are empty; forQuery then returns that pair and does
// not ask the keyring.
bool PassphraseStore::contains(const QString& agentText) const {
    return m_memory.contains(agentSettingsKey(agentText));
}

PassphraseStore::Passphrases PassphraseStore::passphrases(const QString& agentText) const {
    return m_memory.value(agentSettingsKey(agentText));
}

void PassphraseStore::keep(const QString& agentText, const Passphrases& passphrases) {
    m_memory.insert(agentSettingsKey(agentText), passphrases);
}

// Clears memory only. While the keyring has entries and the settings remember them, the next
// forQuery loads them again.
void PassphraseStore::forget(const QString& agentText) {
    m_memory.remove(agentSettingsKey(agentText));
}

bool PassphraseStore::keyringAvailable() {
    if (m_probe == Probe::NotAsked) {
        const Step step(*this);
        auto* job = new QKeychain::ReadPasswordJob(serviceName());
        // A key that no agent has: the answer is "not found" from a keyring that works.
        job->setKey(str::agentsKey() + QStringLiteral("Probe"));
        const std::shared_ptr<JobOutcome> outcome = runJob(job, m_deadline);
        if (!outcome->started) {
            // The step's time went to other calls: asked again next time.
            return false;
        }
        if (!outcome->finished) {
            // A timeout is remembered like a refusal, so later calls return false at once instead
            // of waiting again.
            m_probe = Probe::Fails;
            m_problem = noAnswer(m_timeoutMs);
        } else if (outcome->error == QKeychain::NoError ||
                   outcome->error == QKeychain::EntryNotFound) {
            m_probe = Probe::Answers;
            m_problem.clear();
        } else {
            m_probe = Probe::Fails;
            m_problem = describe(outcome->error, outcome->errorText);
        }
        wipe(outcome->data);
    }
    return m_probe == Probe::Answers;
}

bool PassphraseStore::writeEntry(const QString& key, const snmp::Secret& secret, QString* error) {
    auto* job = new QKeychain::WritePasswordJob(serviceName());
    job->setKey(key);
    QByteArray bytes(secret.data(), static_cast<qsizetype>(secret.size()));
    job->setBinaryData(bytes);
    wipe(bytes);
    const std::shared_ptr<JobOutcome> outcome = runJob(job, m_deadline);
    // `finished` is tested first because an unanswered job still shows NoError.
    if (!outcome->finished || outcome->error != QKeychain::NoError) {
        if (error) {
            *error = outcome->finished ? describe(outcome->error, outcome->errorText)
                                       : noAnswer(m_timeoutMs);
        }
        return false;
    }
    return true;
}

// Has three results: the secret; nothing with `missing` true and `error` untouched; nothing with
// `missing` false and the reason in `error`. An entry that exists but is empty gives an empty
// secret, not nothing.
std::optional<snmp::Secret> PassphraseStore::readEntry(const QString& key, bool& missing,
                                                       QString* error) {
    missing = false;
    auto* job = new QKeychain::ReadPasswordJob(serviceName());
    job->setKey(key);
    const std::shared_ptr<JobOutcome> outcome = runJob(job, m_deadline);
    if (outcome->finished && outcome->error == QKeychain::EntryNotFound) {
        missing = true;
        return std::nullopt;
    }
    if (!outcome->finished || outcome->error != QKeychain::NoError) {
        wipe(outcome->data);
        if (error) {
            *error = outcome->finished ? describe(outcome->error, outcome->errorText)
                                       : noAnswer(m_timeoutMs);
        }
        return std::nullopt;
    }
    snmp::Secret secret(outcome->data.constData(), static_cast<std::size_t>(outcome->data.size()));
    wipe(outcome->data);
    return secret;
}

// An entry that was not found counts as deleted, since the aim is only that none is left.
bool PassphraseStore::deleteEntry(const QString& key, QString* error) {
    auto* job = new QKeychain::DeletePasswordJob(serviceName());
    job->setKey(key);
    const std::shared_ptr<JobOutcome> outcome = runJob(job, m_deadline);
    if (!outcome->finished ||
        (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound)) {
        if (error) {
            *error = outcome->finished ? describe(outcome->error, outcome->errorText)
                                       : noAnswer(m_timeoutMs);
        }
        return false;
    }
    return true;
}

// Both entries are written, even for an empty passphrase. If the first write fails the second is
// not tried; if the second fails, the first stays written.
bool PassphraseStore::saveToKeyring(const QString& agentText, const Passphrases& passphrases,
                                    QString* error) {
    const Step step(*this);
    return writeEntry(keyringKey(agentText, false), passphrases.authentication, error) &&
           writeEntry(keyringKey(agentText, true), passphrases.privacy, error);
}

// A missing entry is skipped, but a failed read discards the whole result. With authentication
// stored and privacy absent, the pair comes back with an empty privacy passphrase.
std::optional<PassphraseStore::Passphrases> PassphraseStore::loadFromKeyring(
    const QString& agentText, QString* error) {
    const Step step(*this);
    Passphrases found;
    bool any = false;
    for (const bool privacy : {false, true}) {
        bool missing = false;
        std::optional<snmp::Secret> secret =
            readEntry(keyringKey(agentText, privacy), missing, error);
        if (missing) {
            continue;
        }
        // Neither missing nor read: readEntry has already put the reason into `error`.
        if (!secret) {
            return std::nullopt;
        }
        (privacy ? found.privacy : found.authentication) = std::move(*secret);
        any = true;
    }
    if (!any) {
        if (error) {
            *error = QStringLiteral("The keyring holds no passphrase of this agent.");
        }
        return std::nullopt;
    }
    return found;
}

// Stops at the first failure. A repeated call can still complete the removal, because an entry
// already gone counts as success.
bool PassphraseStore::removeFromKeyring(const QString& agentText, QString* error) {
    const Step step(*this);
    return deleteEntry(keyringKey(agentText, false), error) &&
           deleteEntry(keyringKey(agentText, true), error);
}

PassphraseStore::Passphrases PassphraseStore::forQuery(const QString& agentText,
                                                       const AgentSettings& settings) {
    if (settings.version != snmp::Version::V3 ||
        settings.securityLevel == snmp::SecurityLevel::NoAuthNoPriv) {
        return Passphrases();
    }
    if (contains(agentText)) {
        return passphrases(agentText);
    }
    // The probe (first time only) and both reads: one wait in all.
    const Step step(*this);
    // The setting is tested first, so an agent that does not remember its passphrases never causes
    // the probe.
    if (settings.rememberPassphrases && keyringAvailable()) {
        if (std::optional<Passphrases> found = loadFromKeyring(agentText, nullptr)) {
            keep(agentText, *found);
            return std::move(*found);
        }
    }
    return Passphrases();
}

QString PassphraseStore::writeCommunityKey(const QString& agentText) {
    return agentSettingsKey(agentText) + QStringLiteral("WriteCommunity");
}

bool PassphraseStore::hasWriteCommunity(const QString& agentText) const {
    return m_writeCommunities.contains(agentSettingsKey(agentText));
}

snmp::Secret PassphraseStore::writeCommunity(const QString& agentText) const {
    return m_writeCommunities.value(agentSettingsKey(agentText));
}

// Because empty values are removed, hasWriteCommunity is true only for a non-empty community. keep
// has no such rule for passphrases.
void PassphraseStore::keepWriteCommunity(const QString& agentText, const snmp::Secret& community) {
    if (community.empty()) {
        m_writeCommunities.remove(agentSettingsKey(agentText));
    } else {
        m_writeCommunities.insert(agentSettingsKey(agentText), community);
    }
}

bool PassphraseStore::saveWriteCommunityToKeyring(const QString& agentText,
                                                  const snmp::Secret& community, QString* error) {
    const Step step(*this);
    return writeEntry(writeCommunityKey(agentText), community, error);
}

std::optional<snmp::Secret> PassphraseStore::loadWriteCommunityFromKeyring(const QString& agentText,
                                                                           QString* error) {
    const Step step(*this);
    bool missing = false;
    std::optional<snmp::Secret> community = readEntry(writeCommunityKey(agentText), missing, error);
    // readEntry leaves `error` alone for a missing entry, so the text for that case is set here.
    if (missing && error) {
        *error = QStringLiteral("The keyring holds no write community of this agent.");
    }
    return community;
}

bool PassphraseStore::removeWriteCommunityFromKeyring(const QString& agentText, QString* error) {
    const Step step(*this);
    return deleteEntry(writeCommunityKey(agentText), error);
}

// An empty keyring entry is returned as empty but not held in memory, so the next Set reads the
// keyring again.
snmp::Secret PassphraseStore::writeCommunityForSet(const QString& agentText,
                                                   const AgentSettings& settings) {
    if (settings.version == snmp::Version::V3) {
        return snmp::Secret();
    }
    if (hasWriteCommunity(agentText)) {
        return writeCommunity(agentText);
    }
    const Step step(*this);
    if (settings.rememberPassphrases && keyringAvailable()) {
        if (std::optional<snmp::Secret> found = loadWriteCommunityFromKeyring(agentText, nullptr)) {
            keepWriteCommunity(agentText, *found);
            return std::move(*found);
        }
    }
    return snmp::Secret();
}

}  // namespace orv
