/*
 * Writes object identifiers as dotted text and orders them, the full compare running through the
 * prefix compare.
 */
#include "snmp/Oid.h"

namespace orv::snmp {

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
        // Digits come out lowest first, so 192 is stored as 2, 9, 1 and read back from the end;
        // do-while gives 0 its one digit.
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

int oidNCmp(const Oid& a, const Oid& b, std::size_t n) {
    const std::size_t la = a.size() < n ? a.size() : n;
    const std::size_t lb = b.size() < n ? b.size() : n;
    const std::size_t common = la < lb ? la : lb;
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    // With 1.3 against 1.3.6, n = 2 gives 0 and n = 3 gives -1.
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
