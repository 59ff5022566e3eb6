// Each agent's SNMP settings in the settings store: where they are kept, how
// an agent text finds them (as the input history finds a text), what is read
// back when values are missing or broken, and that no passphrase ever
// reaches the file.
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "agents/AgentSettings.h"
#include "history/History.h"
#include "snmp/SessionOptions.h"
#include "store/RegStore.h"

using orv::AgentSettings;
using orv::RegStore;
using orv::snmp::AuthProtocol;
using orv::snmp::PrivProtocol;
using orv::snmp::Secret;
using orv::snmp::SecurityLevel;
using orv::snmp::SessionOptions;
using orv::snmp::Version;

// QFETCH and addColumn carry an AgentSettings inside a QVariant, so the type must be known to the
// meta-type system. The macro has to stand at global scope and ahead of the first use as a column
// type.
Q_DECLARE_METATYPE(AgentSettings)

namespace {

// Ends in a backslash so that a key name can be appended directly. The leading backslash is part
// of what agentSettingsKey() returns, so keyNames() can compare whole paths.
const QString kAgents = QStringLiteral("\\Software\\Tessarow\\Orvane\\Agents\\");

// A file that cannot be opened gives an empty array, the same as an empty file. A check that some
// text is absent would then pass for nothing, so a caller should first check for a text that must
// be there.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a value in one expression, as the data rows need. Any field without a parameter here
// keeps the default from AgentSettings.
AgentSettings Settings(Version version, SecurityLevel level, AuthProtocol auth, PrivProtocol priv,
                       const QString& context, int maxRepetitions, bool remember = false) {
    AgentSettings s;
    s.version = version;
    s.securityLevel = level;
    s.authProtocol = auth;
    s.privProtocol = priv;
    s.contextName = context;
    s.maxRepetitions = maxRepetitions;
    s.rememberPassphrases = remember;
    return s;
}

// The bytes as the store writes data it cannot quote: "hex(1):61,62,...".
QByteArray HexForm(const QByteArray& bytes) {
    // Two lower-case hex digits for each byte, with commas between: the bytes 61 09 c3 give
    // "61,09,c3".
    QByteArrayList parts;
    for (const char c : bytes) {
        // Without the cast, a byte such as c3 is negative where char is signed and would not come
        // out as two digits. The padding turns a lone "9" into "09".
        parts << QByteArray::number(static_cast<uchar>(c), 16).rightJustified(2, '0');
    }
    return parts.join(',');
}

}  // namespace

// QtTest runs each private slot as a test, except that init() and cleanup() run around every test
// and every data row, and a slot ending in _data supplies the rows for its namesake. No row sees a
// file or a locale left by another.
class TestAgentSettingsCore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void withoutSettings();
    void roundTrip_data();
    void roundTrip();
    void storedForm();
    void keyNames_data();
    void keyNames();
    void matchedAsTheHistory_data();
    void matchedAsTheHistory();
    void localeDecidesTheMatch();
    void brokenValuesGiveDefaults();
    void storedMaxRepetitions_data();
    void storedMaxRepetitions();
    void noPassphraseInTheFile();
    void sessionOptions_data();
    void sessionOptions();
    void names();
    void secret();

private:
    // Valid only between init() and cleanup(), while m_dir is set. The directory starts out empty,
    // so load() has to succeed without a file.
    QString storePath() const { return m_dir->filePath(QStringLiteral("Orvane.reg")); }

    // Held by pointer so that each test can get a new directory. Destroying the object removes the
    // directory with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAgentSettingsCore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Agent texts are matched by the default locale's upper-casing, so the results must not depend
    // on the locale of the machine that runs the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestAgentSettingsCore::cleanup() {
    m_dir.reset();
    // Done here and not at the end of localeDecidesTheMatch(), because a failed QVERIFY returns
    // from the test early and would leave the Turkish locale set.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// No settings: SNMPv2c, GetBulk as always, and nothing is written by reading.
void TestAgentSettingsCore::withoutSettings() {
    RegStore store(storePath());
    QVERIFY(store.load());
    // Both read functions are called before the key is looked for below; otherwise the check could
    // not show that reading creates nothing.
    QVERIFY(!orv::hasAgentSettings(store, QStringLiteral("192.0.2.1")));
    const AgentSettings settings = orv::readAgentSettings(store, QStringLiteral("192.0.2.1"));
    QCOMPARE(settings, AgentSettings());
    QCOMPARE(settings.version, Version::V2c);
    QCOMPARE(settings.maxRepetitions, 64);
    QVERIFY(!store.keyExists(kAgents));
    // The functions open keys in the store they are given and must leave none current, or the
    // caller's next access would work on the wrong key.
    QVERIFY(!store.hasCurrentKey());

    const SessionOptions options = settings.sessionOptions(QStringLiteral("public"));
    QCOMPARE(options.version, Version::V2c);
    QCOMPARE(options.community, std::string("public"));
    // Compared with the plain v2c factory and not with a number, so an agent without settings is
    // walked just like a session made without any.
    QCOMPARE(options.bulkCap(), SessionOptions::v2c("public").bulkCap());
}

// What is written is read back, also from the file by a new store.
void TestAgentSettingsCore::roundTrip_data() {
    QTest::addColumn<AgentSettings>("settings");
    QTest::newRow("v1") << Settings(Version::V1, SecurityLevel::AuthPriv, AuthProtocol::Sha,
                                    PrivProtocol::Aes, QString(), 64);
    // Zero is a setting of its own, not a missing value: it must come back as 0 and not as the
    // default 64.
    QTest::newRow("v2c, plain GetNext") << Settings(
        Version::V2c, SecurityLevel::AuthPriv, AuthProtocol::Sha, PrivProtocol::Aes, QString(), 0);
    QTest::newRow("v3 authPriv SHA-512 AES-256")
        << Settings(Version::V3, SecurityLevel::AuthPriv, AuthProtocol::Sha512,
                    PrivProtocol::Aes256, QStringLiteral("bridge1"), 20);
    // The quotes and the backslash have to be escaped in the file's quoted strings and restored on
    // loading. 1 is the smallest size that still uses GetBulk.
    QTest::newRow("v3 authNoPriv MD5")
        << Settings(Version::V3, SecurityLevel::AuthNoPriv, AuthProtocol::Md5, PrivProtocol::Des,
                    QStringLiteral("ctx \"quoted\" \\"), 1);
    // The only row with the remember flag set. It shows that the flag is stored, and not merely
    // left at its default.
    QTest::newRow("v3 authPriv, passphrases in the keyring")
        << Settings(Version::V3, SecurityLevel::AuthPriv, AuthProtocol::Sha256,
                    PrivProtocol::Aes256, QString(), 64, true);
    QTest::newRow("v3 noAuthNoPriv")
        << Settings(Version::V3, SecurityLevel::NoAuthNoPriv, AuthProtocol::Sha224,
                    PrivProtocol::Aes192, QString(), 64);
}

void TestAgentSettingsCore::roundTrip() {
    QFETCH(AgentSettings, settings);
    const QString agent = QStringLiteral("router7.example.net:1161");
    {
        RegStore store(storePath());
        QVERIFY(store.load());
        QVERIFY(orv::writeAgentSettings(store, agent, settings));
        // Writing, like reading, must leave no key current in the store.
        QVERIFY(!store.hasCurrentKey());
        QVERIFY(orv::hasAgentSettings(store, agent));
        // Read from the same store before saving, so a failure here lies in writing or reading the
        // values and not in the file format.
        QCOMPARE(orv::readAgentSettings(store, agent), settings);
        QString error;
        QVERIFY2(store.save(&error), qPrintable(error));
    }
    // A second store has nothing in memory, so what it returns can only have come from the file.
    RegStore again(storePath());
    QVERIFY(again.load());
    QCOMPARE(orv::readAgentSettings(again, agent), settings);
    // Another agent has none.
    QCOMPARE(orv::readAgentSettings(again, QStringLiteral("router8.example.net:1161")),
             AgentSettings());
}

// The values as the file holds them: names of their own, readable texts.
void TestAgentSettingsCore::storedForm() {
    RegStore store(storePath());
    QVERIFY(store.load());
    QVERIFY(
        orv::writeAgentSettings(store, QStringLiteral("Core-Switch"),
                                Settings(Version::V3, SecurityLevel::AuthPriv, AuthProtocol::Sha256,
                                         PrivProtocol::Aes192, QStringLiteral("vlan-7"), 16)));
    QVERIFY(store.save());
    const QByteArray file = ReadAll(storePath());
    // One unbroken block, so contains() also fixes the order of the values, the line ends and the
    // absence of further values in between. The key name is upper-cased while "Agent" keeps the
    // text as given. MaxRepetitions 16 is stored in hex, as 00000010.
    const QByteArray expected =
        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\Agents\\CORE-SWITCH]\n"
        "\"Agent\"=\"Core-Switch\"\n"
        "\"Version\"=\"v3\"\n"
        "\"SecurityLevel\"=\"authPriv\"\n"
        "\"AuthProtocol\"=\"SHA-256\"\n"
        "\"PrivProtocol\"=\"AES-192\"\n"
        "\"ContextName\"=\"vlan-7\"\n"
        "\"MaxRepetitions\"=dword:00000010\n"
        "\"RememberPassphrases\"=dword:00000000\n";
    QVERIFY2(file.contains(expected), file.constData());
}

// Each agent text has a key of its own; the name is readable for ordinary
// host names and addresses and escapes everything else.
void TestAgentSettingsCore::keyNames_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("name");
    QTest::newRow("address and port") << "192.0.2.1:161"
                                      << "192.0.2.1:161";
    QTest::newRow("host name") << "router_1.example.com"
                               << "ROUTER_1.EXAMPLE.COM";
    // The brackets are escaped as %5B and %5D, but the colons stay as they are.
    QTest::newRow("IPv6") << "[2001:db8::1]:161"
                          << "%5B2001:DB8::1%5D:161";
    QTest::newRow("transport") << "udp6:host"
                               << "UDP6:HOST";
    // An unescaped backslash would split the name into a key and a subkey. The percent sign is
    // escaped too, so that a typed "%41" becomes "%2541" and cannot be mistaken for an escape.
    QTest::newRow("blank, percent, backslash") << "a b%c\\d"
                                               << "A%20B%25C%5CD";
    // Upper-casing comes before escaping: é (00E9) becomes É (00C9) and is then written as %u00C9.
    // The "u" marks four digits, where the other escapes have two.
    QTest::newRow("non-ASCII") << QStringLiteral("r\u00e9seau") << "R%u00C9SEAU";
    QTest::newRow("control character") << "a\tb"
                                       << "A%09B";
}

void TestAgentSettingsCore::keyNames() {
    QFETCH(QString, agent);
    QFETCH(QString, name);
    // agentSettingsKey() returns the path with a trailing backslash. The keyExists() check below
    // uses the path without one.
    QCOMPARE(orv::agentSettingsKey(agent), kAgents + name + QLatin1Char('\\'));
    RegStore store(storePath());
    QVERIFY(store.load());
    QVERIFY(orv::writeAgentSettings(store, agent, AgentSettings()));
    QVERIFY(store.keyExists(kAgents + name));
}

// Settings written for one text are found for another exactly when the
// history would take the second text for the first.
void TestAgentSettingsCore::matchedAsTheHistory_data() {
    // The rows give no expected outcome. The test asks the history for it, so the two sides are
    // held to each other and not to a list kept here.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("asked");
    QTest::newRow("same text") << "router1"
                               << "router1";
    QTest::newRow("other letter case") << "Router1.Example.COM"
                                       << "rOUTER1.example.com";
    QTest::newRow("accented letters")
        << QStringLiteral("r\u00e9seau") << QStringLiteral("R\u00c9SEAU");
    // Upper-casing can turn this one letter into two, "SS", so the texts may match although their
    // lengths differ.
    QTest::newRow("sharp s") << QStringLiteral("stra\u00dfe") << "STRASSE";
    QTest::newRow("other text") << "router1"
                                << "router2";
    QTest::newRow("underscore is no dash") << "router_1"
                                           << "router-1";
    // If the percent sign were not escaped, the key name "%41" could be taken for the escaped form
    // of "A".
    QTest::newRow("escape is no letter") << "%41"
                                         << "a";
    QTest::newRow("blank added") << "router1"
                                 << "router1 ";
    QTest::newRow("port") << "router1"
                          << "router1:161";
}

void TestAgentSettingsCore::matchedAsTheHistory() {
    QFETCH(QString, written);
    QFETCH(QString, asked);
    QStringList history{written};
    // matched is an index into the list as it was, not a count: 0 means that the only entry was
    // recognised as the same text.
    const bool historyMatches = orv::updateHistoryList(history, asked).matched == 0;

    RegStore store(storePath());
    QVERIFY(store.load());
    // Differs from the defaults in several fields, so settings that are found cannot be confused
    // with the defaults returned when there are none.
    const AgentSettings v3 = Settings(Version::V3, SecurityLevel::AuthNoPriv, AuthProtocol::Sha384,
                                      PrivProtocol::Aes, QString(), 5);
    QVERIFY(orv::writeAgentSettings(store, written, v3));
    QCOMPARE(orv::hasAgentSettings(store, asked), historyMatches);
    // Checked as well as hasAgentSettings(), so that the two functions cannot disagree about which
    // key belongs to a text.
    QCOMPARE(orv::readAgentSettings(store, asked), historyMatches ? v3 : AgentSettings());
}

// The user's locale upper-cases: in Turkish "i" is not the small "I", so
// the history and the settings keep "i" and "I" apart (although the store
// compares its key names without regard to case).
void TestAgentSettingsCore::localeDecidesTheMatch() {
    // Must come before the history call and the writes, since all of them upper-case with the
    // default locale in force at that moment.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QStringList history{QStringLiteral("switch-i")};
    const bool historyMatches =
        orv::updateHistoryList(history, QStringLiteral("SWITCH-I")).matched == 0;

    RegStore store(storePath());
    QVERIFY(store.load());
    // The two values differ in the version alone, which is enough to tell below which write a read
    // has found.
    const AgentSettings one = Settings(Version::V1, SecurityLevel::AuthPriv, AuthProtocol::Sha,
                                       PrivProtocol::Aes, QString(), 64);
    const AgentSettings other = Settings(Version::V3, SecurityLevel::AuthPriv, AuthProtocol::Sha,
                                         PrivProtocol::Aes, QString(), 64);
    QVERIFY(orv::writeAgentSettings(store, QStringLiteral("switch-i"), one));
    QVERIFY(orv::writeAgentSettings(store, QStringLiteral("SWITCH-I"), other));
    // If both texts share a key, the second write has replaced the first, and reading "switch-i"
    // gives the value written for "SWITCH-I".
    const bool sameKey = orv::readAgentSettings(store, QStringLiteral("switch-i")) == other;
    QCOMPARE(sameKey, historyMatches);
    // With separate keys, the second write must have left the first agent's settings untouched.
    if (!historyMatches) {
        QCOMPARE(orv::readAgentSettings(store, QStringLiteral("switch-i")), one);
    }
    // Holds in either case, as this text was written last.
    QCOMPARE(orv::readAgentSettings(store, QStringLiteral("SWITCH-I")), other);
}

// A value that is missing, of the wrong type or unknown gives its default;
// the others are read as they are.
void TestAgentSettingsCore::brokenValuesGiveDefaults() {
    const QString agent = QStringLiteral("192.0.2.9");
    RegStore store(storePath());
    QVERIFY(store.load());
    // No field that is broken below may be written with its default here, or a stale value would
    // look like a correct fallback.
    const AgentSettings written =
        Settings(Version::V3, SecurityLevel::AuthNoPriv, AuthProtocol::Md5, PrivProtocol::Des,
                 QStringLiteral("c"), 9);
    QVERIFY(orv::writeAgentSettings(store, agent, written));
    // The values are now changed directly in the store, past the checks of writeAgentSettings().
    // The write above has already created the key.
    QVERIFY(store.openKey(orv::agentSettingsKey(agent), false));
    // Writing an integer under this name replaces the text "v3" and with it the type of the value.
    // The version is then read as the default, not as 3.
    store.writeInteger(QStringLiteral("Version"), 3);  // a number, not a name
    store.writeString(QStringLiteral("AuthProtocol"),
                      QStringLiteral("SHA-1024"));  // no such protocol
    store.writeString(QStringLiteral("PrivProtocol"),
                      QStringLiteral("aes-256"));              // any letter case
    // A number out of range is not treated like an unknown name: it is moved to the nearest limit,
    // so -5 gives 0 and not the default 64.
    store.writeInteger(QStringLiteral("MaxRepetitions"), -5);  // out of range
    store.writeInteger(QStringLiteral("ContextName"), 1);      // not a text
    // Valid despite its letter case, and different from the authNoPriv written before, so the new
    // text must really have been read.
    store.writeString(QStringLiteral("SecurityLevel"), QStringLiteral("AUTHPRIV"));
    store.writeString(QStringLiteral("RememberPassphrases"), QStringLiteral("1"));  // not a number
    store.closeKey();

    // Starts from the defaults and sets only what survives. Version, AuthProtocol, ContextName and
    // RememberPassphrases are left alone because their stored values cannot be used.
    AgentSettings expected;
    expected.securityLevel = SecurityLevel::AuthPriv;
    expected.privProtocol = PrivProtocol::Aes256;
    expected.maxRepetitions = 0;  // the nearest allowed value
    QCOMPARE(orv::readAgentSettings(store, agent), expected);
}

// MaxRepetitions as a settings file may hold it (edited by hand, or written
// by another version): read as the nearest value within 0..64, the GetBulk
// size a walk may use.
void TestAgentSettingsCore::storedMaxRepetitions_data() {
    // The eight hex digits go into the file as they stand, so a row can hold values that
    // writeAgentSettings() would not produce.
    QTest::addColumn<QByteArray>("dword");
    QTest::addColumn<int>("read");
    QTest::newRow("GetNext only") << QByteArray("00000000") << 0;
    QTest::newRow("one") << QByteArray("00000001") << 1;
    // 3f is 63, 40 is 64 and 41 is 65, so these three rows pin the upper limit from both sides.
    QTest::newRow("below the most") << QByteArray("0000003f") << 63;
    QTest::newRow("the most") << QByteArray("00000040") << 64;
    QTest::newRow("one above") << QByteArray("00000041") << 64;
    // f4240 is 1000000.
    QTest::newRow("far above") << QByteArray("000f4240") << 64;
    QTest::newRow("largest positive") << QByteArray("7fffffff") << 64;
    // The dword is read as a signed 32-bit number: ffffffff is -1 and goes to the lower limit.
    // Read as unsigned, it would end at 64.
    QTest::newRow("minus one") << QByteArray("ffffffff") << 0;
    QTest::newRow("most negative") << QByteArray("80000000") << 0;
}

void TestAgentSettingsCore::storedMaxRepetitions() {
    QFETCH(QByteArray, dword);
    QFETCH(int, read);
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is made by hand, so the key must already have the upper-case form that
    // agentSettingsKey() gives for "switch-7". The settings not listed are read as their defaults.
    file.write(
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\Tessarow\\Orvane\\Agents\\SWITCH-7]\n"
        "\"Agent\"=\"switch-7\"\n"
        "\"Version\"=\"v2c\"\n"
        "\"MaxRepetitions\"=dword:" +
        dword + "\n\n");
    // Closing flushes the text to disk; the store would otherwise load an empty or partial file.
    file.close();
    RegStore store(storePath());
    QVERIFY(store.load());

    const QString agent = QStringLiteral("switch-7");
    const AgentSettings settings = orv::readAgentSettings(store, agent);
    QCOMPARE(settings.maxRepetitions, read);
    // The cap equals the setting because the file says v2c. For v1 it would be 0 whatever the
    // setting.
    QCOMPARE(settings.sessionOptions(QStringLiteral("public")).bulkCap(), read);

    // Written back, the value stays in range.
    QVERIFY(orv::writeAgentSettings(store, agent, settings));
    QVERIFY(store.openKey(orv::agentSettingsKey(agent), false));
    // For the row 000f4240 the store now holds 64, so one read and write brings a stored value
    // into range for good.
    QCOMPARE(store.readInteger(QStringLiteral("MaxRepetitions")), read);
    store.closeKey();
}

// The settings of a session with passphrases, written and saved: the file
// holds neither passphrase in any form, nor the community or user.
void TestAgentSettingsCore::noPassphraseInTheFile() {
    const QByteArray auth = "correct horse battery staple";
    // Ends in é as UTF-8 bytes, so its UTF-8, upper-case and UTF-16 forms all differ from plain
    // ASCII. Such bytes may also make the store choose its hex form, which HexForm() covers.
    const QByteArray priv = "Tr0ub4dor&3 priv\xc3\xa9";
    SessionOptions options;
    options.version = Version::V3;
    options.securityName = "operator-user";
    options.securityLevel = SecurityLevel::AuthPriv;
    options.authProtocol = AuthProtocol::Sha256;
    options.authPassphrase = Secret(auth.toStdString());
    options.privProtocol = PrivProtocol::Aes256;
    options.privPassphrase = Secret(priv.toStdString());
    options.contextName = "ctx";

    // The passphrases and the user name have to be dropped in this step, since everything in the
    // result may be written to the file.
    const AgentSettings settings = AgentSettings::fromSessionOptions(options);
    RegStore store(storePath());
    QVERIFY(store.load());
    QVERIFY(orv::writeAgentSettings(store, QStringLiteral("secure.example.net"), settings));
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));

    const QByteArray file = ReadAll(storePath());
    // Shows that the file was read and does hold the settings. Without it, an empty result from
    // ReadAll() would satisfy every check below.
    QVERIFY(file.contains("\"AuthProtocol\"=\"SHA-256\""));
    for (const QByteArray& secret : {auth, priv}) {
        QVERIFY(!file.contains(secret));
        // Looks for the passphrase in the data form used for bytes that cannot be quoted, where a
        // plain text search would miss it.
        QVERIFY(!file.contains(HexForm(secret)));
        // Key names are upper-cased, so a passphrase that slipped into one would appear in this
        // form.
        QVERIFY(!file.contains(QString::fromUtf8(secret).toUpper().toUtf8()));
        const QString utf16 = QString::fromUtf8(secret);
        // The raw two-byte units in the machine's byte order. The length is given in bytes, twice
        // the number of units, and leaves out the terminator.
        QVERIFY(!file.contains(
            QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)));
    }
    QVERIFY(!file.contains("operator-user"));
    // What is read back makes a session that needs its passphrases again.
    RegStore again(storePath());
    QVERIFY(again.load());
    // The user name comes from the caller, because the stored settings have none. No passphrases
    // are passed, so both stay empty below.
    const SessionOptions back = orv::readAgentSettings(again, QStringLiteral("secure.example.net"))
                                    .sessionOptions(QStringLiteral("operator-user"));
    QVERIFY(back.authPassphrase.empty());
    QVERIFY(back.privPassphrase.empty());
    QCOMPARE(back.authProtocol, AuthProtocol::Sha256);
    QCOMPARE(back.contextName, std::string("ctx"));
}

// The second input box is the community for v1 and v2c, the user for v3.
void TestAgentSettingsCore::sessionOptions_data() {
    QTest::addColumn<Version>("version");
    QTest::newRow("v1") << Version::V1;
    QTest::newRow("v2c") << Version::V2c;
    QTest::newRow("v3") << Version::V3;
}

void TestAgentSettingsCore::sessionOptions() {
    QFETCH(Version, version);
    AgentSettings settings = Settings(version, SecurityLevel::AuthNoPriv, AuthProtocol::Sha512,
                                      PrivProtocol::Des, QStringLiteral("ctx"), 12);
    // Passphrases are handed over separately for the one session; AgentSettings has no field for
    // them.
    const SessionOptions options = settings.sessionOptions(
        QStringLiteral("box text"), Secret("auth passphrase"), Secret("priv passphrase"));
    QCOMPARE(options.version, version);
    const bool v3 = version == Version::V3;
    // The field that the version does not use must stay empty, so a v3 user name is never sent as
    // a community, nor the reverse.
    QCOMPARE(options.community, v3 ? std::string() : std::string("box text"));
    QCOMPARE(options.securityName, v3 ? std::string("box text") : std::string());
    // The security fields are carried over for v1 and v2c as well, so a user who switches the
    // version back to v3 finds the earlier choices again.
    QCOMPARE(options.securityLevel, SecurityLevel::AuthNoPriv);
    QCOMPARE(options.authProtocol, AuthProtocol::Sha512);
    QVERIFY(options.authPassphrase == Secret("auth passphrase"));
    QVERIFY(options.privPassphrase == Secret("priv passphrase"));
    QCOMPARE(options.privProtocol, PrivProtocol::Des);
    QCOMPARE(options.contextName, std::string("ctx"));
    // SNMPv1 has no GetBulk, so its cap is 0 even though the setting is 12.
    QCOMPARE(options.bulkCap(), version == Version::V1 ? 0 : 12);
    // Holds for v1 too: the options keep the 12 itself and only bulkCap() reports 0, so the
    // setting is not lost on the way back.
    QCOMPARE(AgentSettings::fromSessionOptions(options), settings);
}

// Every value has a name that reads back as itself, in any letter case.
void TestAgentSettingsCore::names() {
    // The lists in these loops are written out by hand. A new enumerator is tested only once it is
    // added here.
    for (Version v : {Version::V1, Version::V2c, Version::V3}) {
        // The lookup yields a value that may be absent, so an unknown name fails this comparison
        // and does not pass as some default.
        QVERIFY(orv::snmp::versionFromName(orv::snmp::versionName(v)) == v);
    }
    for (SecurityLevel l :
         {SecurityLevel::NoAuthNoPriv, SecurityLevel::AuthNoPriv, SecurityLevel::AuthPriv}) {
        QVERIFY(orv::snmp::securityLevelFromName(orv::snmp::securityLevelName(l)) == l);
    }
    for (AuthProtocol a : {AuthProtocol::Md5, AuthProtocol::Sha, AuthProtocol::Sha224,
                           AuthProtocol::Sha256, AuthProtocol::Sha384, AuthProtocol::Sha512}) {
        QVERIFY(orv::snmp::authProtocolFromName(orv::snmp::authProtocolName(a)) == a);
    }
    for (PrivProtocol p :
         {PrivProtocol::Des, PrivProtocol::Aes, PrivProtocol::Aes192, PrivProtocol::Aes256}) {
        QVERIFY(orv::snmp::privProtocolFromName(orv::snmp::privProtocolName(p)) == p);
    }
    QVERIFY(orv::snmp::versionFromName("V2C") == Version::V2c);
    QVERIFY(orv::snmp::authProtocolFromName("sha-384") == AuthProtocol::Sha384);
    // The reading code falls back to a default only because an unknown name gives no value. This
    // spelling is refused as well, although there is an AuthProtocol::Sha.
    QVERIFY(!orv::snmp::authProtocolFromName("SHA-1"));
    QVERIFY(!orv::snmp::privProtocolFromName("3DES"));
    QVERIFY(!orv::snmp::versionFromName(""));
}

void TestAgentSettingsCore::secret() {
    Secret a("a passphrase of some length");
    Secret copy = a;
    QVERIFY(copy == a);
    Secret moved = std::move(copy);
    QVERIFY(moved == a);
    // Moving must empty the source, so that no second copy of the passphrase stays behind. A
    // moved-from std::string would promise no such thing.
    QVERIFY(copy.empty());
    a.clear();
    QVERIFY(a.empty());
    QCOMPARE(a.size(), std::size_t(0));
    // Clearing one object leaves the other's text in place, so copies do not share their storage.
    QVERIFY(moved != a);
}

// Runs with a QCoreApplication and needs no display. The .moc include has to follow because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAgentSettingsCore)
#include "tst_agentsettingscore.moc"
