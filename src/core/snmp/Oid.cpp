#include "snmp/Oid.h"

#include <cstdlib>
#include <mutex>

#include "snmp/Library.h"
#include "snmp/NetSnmpOid.h"

namespace orv::snmp {

namespace {

// Whether the text is numbers and dots alone with more sub-identifiers than
// an OID can hold. net-snmp refuses such a text only after it has searched
// its whole MIB tree for it, node by node, which takes seconds once many
// modules are loaded; its answer is known beforehand.
bool tooManyNumbers(const std::string& text) {
    std::size_t parts = 1;
    for (std::size_t i = text[0] == '.' ? 1 : 0; i < text.size(); ++i) {
        if (text[i] == '.') {
            ++parts;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return parts > MAX_OID_LEN;
}

}  // namespace

std::string detail::mibName(const Oid& id, bool* overflow) {
    std::vector<oid> name;
    toNetSnmp(id, name);
    u_char* buf = nullptr;
    size_t bufLen = 0;
    size_t outLen = 0;
    int cut = 0;
    netsnmp_sprint_realloc_objid_tree(&buf, &bufLen, &outLen, 1, &cut, name.data(), name.size());
    std::string out;
    if (buf) {
        out.assign(reinterpret_cast<const char*>(buf), outLen);
        std::free(buf);
    }
    if (overflow) {
        *overflow = cut != 0;
    }
    return out;
}

bool strToOid(const std::string& text, Oid& out) {
    out.clear();
    if (!isInitialised() || text.empty() || text.find('\0') != std::string::npos ||
        tooManyNumbers(text)) {
        return false;
    }
    oid buf[MAX_OID_LEN];
    size_t len = MAX_OID_LEN;
    const auto lock = detail::lockMibTree();
    if (!snmp_parse_oid(text.c_str(), buf, &len) || len == 0) {
        return false;
    }
    for (size_t i = 0; i < len; ++i) {
        if (buf[i] > 0xFFFFFFFFul) {
            return false;
        }
    }
    out = detail::fromNetSnmp(buf, len);
    return true;
}

std::string oidToA(const Oid& id) {
    std::string out;
    out.reserve(id.size() * 4);
    char num[16];
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i > 0) {
            out += '.';
        }
        // Plain digits, no locale.
        std::uint32_t v = id[i];
        int n = 0;
        do {
            num[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) {
            out += num[--n];
        }
    }
    return out;
}

bool oidToStr(const Oid& id, std::string& out) {
    out.clear();
    if (!isInitialised() || id.empty() || id.size() > MAX_OID_LEN) {
        return false;
    }
    bool overflow = false;
    {
        const auto lock = detail::lockMibTree();
        out = detail::mibName(id, &overflow);
    }
    return !overflow && !out.empty();
}

int oidNCmp(const Oid& a, const Oid& b, std::size_t n) {
    const std::size_t la = a.size() < n ? a.size() : n;
    const std::size_t lb = b.size() < n ? b.size() : n;
    const std::size_t common = la < lb ? la : lb;
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    if (la == lb) {
        return 0;
    }
    return la < lb ? -1 : 1;
}

int oidCmp(const Oid& a, const Oid& b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    return oidNCmp(a, b, n);
}

}  // namespace orv::snmp
