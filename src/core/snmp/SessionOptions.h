// How a session talks to its agent: the SNMP version, the community (v1,
// v2c) or the USM user with its security level, protocols, passphrases and
// context (v3), and the GetBulk size cap of walks. Without any of it a
// session is SNMPv2c with a community, as it has always been.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv::snmp {

enum class Version : std::int32_t { V1 = 1, V2c = 2, V3 = 3 };

enum class SecurityLevel : std::int32_t { NoAuthNoPriv = 1, AuthNoPriv = 2, AuthPriv = 3 };

// HMAC-MD5-96, HMAC-SHA-96 and the HMAC-SHA-2 protocols of RFC 7860.
enum class AuthProtocol : std::int32_t {
    Md5 = 1,
    Sha = 2,
    Sha224 = 3,
    Sha256 = 4,
    Sha384 = 5,
    Sha512 = 6
};

// CBC-DES, CFB128-AES-128 (RFC 3826), and AES-192 and AES-256 with the key
// extension that net-snmp calls "AES-192" and "AES-256" (the Blumenthal
// draft; not the Cisco variant).
enum class PrivProtocol : std::int32_t { Des = 1, Aes = 2, Aes192 = 3, Aes256 = 4 };

// The names by which these are shown and stored: "v1", "v2c", "v3";
// "noAuthNoPriv", "authNoPriv", "authPriv"; "MD5", "SHA", "SHA-224",
// "SHA-256", "SHA-384", "SHA-512"; "DES", "AES", "AES-192", "AES-256".
// Reading a name compares without regard to ASCII letter case; an unknown
// name gives nothing.
const char* versionName(Version version);
const char* securityLevelName(SecurityLevel level);
const char* authProtocolName(AuthProtocol protocol);
const char* privProtocolName(PrivProtocol protocol);
std::optional<Version> versionFromName(std::string_view name);
std::optional<SecurityLevel> securityLevelFromName(std::string_view name);
std::optional<AuthProtocol> authProtocolFromName(std::string_view name);
std::optional<PrivProtocol> privProtocolFromName(std::string_view name);

// A passphrase, held in memory only. It is never written to a file, a log or
// a message, and nothing converts it to text by itself. Its bytes are
// overwritten when it is cleared, replaced or destroyed (copies made on the
// way in, by whoever handed it over, are theirs to clear).
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string bytes) : m_bytes(std::move(bytes)) {}
    Secret(const char* data, std::size_t size) : m_bytes(data, size) {}
    Secret(const Secret& other) : m_bytes(other.m_bytes) {}
    Secret(Secret&& other) noexcept;
    Secret& operator=(const Secret& other);
    Secret& operator=(Secret&& other) noexcept;
    ~Secret() { clear(); }

    // Overwrites the bytes, then empties the passphrase.
    void clear() noexcept;
    bool empty() const { return m_bytes.empty(); }
    std::size_t size() const { return m_bytes.size(); }
    const char* data() const { return m_bytes.data(); }
    // Byte for byte.
    bool operator==(const Secret& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const Secret& other) const { return !(*this == other); }

private:
    std::string m_bytes;
};

// USM asks for passphrases of at least this many bytes (of UTF-8, for a typed
// one): not characters, "ääää" is long enough.
constexpr std::size_t kMinPassphraseLength = 8;

// The GetBulk size cap when an agent has no settings: the read-ahead's own.
constexpr int kDefaultMaxRepetitions = 64;

struct SessionOptions {
    Version version = Version::V2c;
    // v1 and v2c.
    std::string community;
    // v3: the USM user (the security name), its level, and the protocols and
    // passphrases that the level uses (authentication from authNoPriv on,
    // privacy with authPriv only); the context name ("" is the default one).
    std::string securityName;
    SecurityLevel securityLevel = SecurityLevel::AuthPriv;
    AuthProtocol authProtocol = AuthProtocol::Sha;
    Secret authPassphrase;
    PrivProtocol privProtocol = PrivProtocol::Aes;
    Secret privPassphrase;
    std::string contextName;
    // v2c and v3: the largest max-repetitions of the GetBulks that read a
    // walk ahead; 0 walks with plain GetNext only (for agents that break on
    // GetBulk). Negative values count as the default. v1 has no GetBulk.
    int maxRepetitions = kDefaultMaxRepetitions;

    // SNMPv2c with `community`, everything else as without settings.
    static SessionOptions v2c(std::string community);

    bool usesAuthentication() const {
        return version == Version::V3 && securityLevel != SecurityLevel::NoAuthNoPriv;
    }
    bool usesPrivacy() const {
        return version == Version::V3 && securityLevel == SecurityLevel::AuthPriv;
    }
    // Whether the session may read a walk ahead with GetBulk, and by how many
    // bindings at most (0: not at all).
    int bulkCap() const;
};

}  // namespace orv::snmp
