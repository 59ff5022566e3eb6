/*
 * Translates the protocol settings of a session to their names and back, wipes passphrases from
 * memory and works out the GetBulk cap. Each enum has one table, searched by number for showing
 * and by name for reading, so both directions agree. The numbers are the enum values, joined by
 * plain casts: an enumerator and its table entry have to change together.
 */
#include "snmp/SessionOptions.h"

#include <string.h>  // explicit_bzero

#include <utility>

namespace orv::snmp {

namespace {

struct Named {
    std::int32_t value;
    const char* name;
};

constexpr Named kVersions[] = {{1, "v1"}, {2, "v2c"}, {3, "v3"}};
constexpr Named kLevels[] = {{1, "noAuthNoPriv"}, {2, "authNoPriv"}, {3, "authPriv"}};
constexpr Named kAuthProtocols[] = {{1, "MD5"},     {2, "SHA"},     {3, "SHA-224"},
                                    {4, "SHA-256"}, {5, "SHA-384"}, {6, "SHA-512"}};
constexpr Named kPrivProtocols[] = {{1, "DES"}, {2, "AES"}, {3, "AES-192"}, {4, "AES-256"}};

template <std::size_t N>
const char* nameOf(const Named (&table)[N], std::int32_t value) {
    for (const Named& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    // A number without an entry gives empty text, not null; valueOf does not read that back, as no
    // entry has an empty name.
    return "";
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Adds 32 to A to Z only ('A' 65 becomes 'a' 97), whatever the locale; other bytes compare as
    // they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

template <typename E, std::size_t N>
std::optional<E> valueOf(const Named (&table)[N], std::string_view name) {
    for (const Named& entry : table) {
        if (sameIgnoringAsciiCase(entry.name, name)) {
            // For example "sha-256" finds entry 4 and gives AuthProtocol::Sha256, while "SHA256"
            // without the hyphen matches nothing.
            return static_cast<E>(entry.value);
        }
    }
    return std::nullopt;
}

}  // namespace

const char* versionName(Version version) {
    return nameOf(kVersions, static_cast<std::int32_t>(version));
}
const char* securityLevelName(SecurityLevel level) {
    return nameOf(kLevels, static_cast<std::int32_t>(level));
}
const char* authProtocolName(AuthProtocol protocol) {
    return nameOf(kAuthProtocols, static_cast<std::int32_t>(protocol));
}
const char* privProtocolName(PrivProtocol protocol) {
    return nameOf(kPrivProtocols, static_cast<std::int32_t>(protocol));
}
std::optional<Version> versionFromName(std::string_view name) {
    return valueOf<Version>(kVersions, name);
}
std::optional<SecurityLevel> securityLevelFromName(std::string_view name) {
    return valueOf<SecurityLevel>(kLevels, name);
}
std::optional<AuthProtocol> authProtocolFromName(std::string_view name) {
    return valueOf<AuthProtocol>(kAuthProtocols, name);
}
std::optional<PrivProtocol> privProtocolFromName(std::string_view name) {
    return valueOf<PrivProtocol>(kPrivProtocols, name);
}

Secret::Secret(Secret&& other) noexcept : m_bytes(std::move(other.m_bytes)) {
    // A short string is copied, not moved: its old bytes stay behind.
    other.clear();
}

Secret& Secret::operator=(const Secret& other) {
    if (this != &other) {
        // Wiped before the copy, because a longer passphrase may need a new buffer and the old one
        // would be freed with its bytes in it.
        clear();
        m_bytes = other.m_bytes;
    }
    return *this;
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        clear();
        m_bytes = std::move(other.m_bytes);
        other.clear();
    }
    return *this;
}

void Secret::clear() noexcept {
    // The whole buffer, not only the bytes in use: a passphrase that was
    // shortened leaves its tail beyond size().
    m_bytes.resize(m_bytes.capacity());
    // Growing to the capacity needs no new allocation, so this is still the buffer that held the
    // passphrase. explicit_bzero is used since a plain memset before the string is emptied could
    // be optimised away.
    explicit_bzero(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

SessionOptions SessionOptions::v2c(std::string community) {
    SessionOptions options;
    // The version stays at the struct's default, V2c.
    options.community = std::move(community);
    return options;
}

// v1 gives 0 whatever maxRepetitions says. Otherwise -1 gives 64, 0 stays 0 and 20 stays 20.
int SessionOptions::bulkCap() const {
    if (version == Version::V1) {
        return 0;
    }
    return maxRepetitions < 0 ? kDefaultMaxRepetitions : maxRepetitions;
}

}  // namespace orv::snmp
