// Any binding: any tag, any bytes, any numbers, any name. Rendering never
// crashes and keeps its limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/Render.h"

namespace {

// Takes the next sizeof(T) bytes off the front of the input and moves data and size past them.
// With fewer bytes left, those fill the start of a zeroed T, so callers need no length check: an
// exhausted input gives 0, and the bytes 01 02 give a uint32_t of 0x0201 on a little-endian
// machine.
template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
    T v{};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

// The leading count byte limits the OID to 255 arcs. Input that runs out ends it sooner, and the
// last arc may then be made of fewer than four bytes.
orv::snmp::Oid TakeOid(const std::uint8_t*& data, std::size_t& size) {
    const std::size_t count = Take<std::uint8_t>(data, size);
    orv::snmp::Oid id;
    for (std::size_t i = 0; i < count && size > 0; ++i) {
        id.push_back(Take<std::uint32_t>(data, size));
    }
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::snmp::VarBind b;
    b.value.type = Take<std::uint8_t>(data, size);
    b.value.number = Take<std::int32_t>(data, size);
    b.value.unsigned32 = Take<std::uint32_t>(data, size);
    b.value.counter64 = Take<std::uint64_t>(data, size);
    b.name = TakeOid(data, size);
    b.value.object = TakeOid(data, size);
    // Everything the fixed fields and the two OIDs left over becomes the value's bytes, so from
    // here on size is also the length of b.value.bytes.
    b.value.bytes.assign(reinterpret_cast<const char*>(data), size);

    const QString name = QString::fromUtf8(b.value.bytes.data(), static_cast<int>(size));
    const orv::ResultRow row = orv::renderBinding(b, name);
    // The leading dot is demanded even when the binding's name has no arcs.
    if (row.oid.size() > orv::kMaxOidChars + 1 || !row.oid.startsWith(QLatin1Char('.'))) {
        std::abort();
    }
    if (row.type != orv::typeText(b.value.type) || row.value != orv::valueText(b.value)) {
        std::abort();
    }
    (void)orv::oidText(b.value.object);
    (void)orv::hexDump(b.value.bytes.data(), static_cast<int>(size));
    (void)orv::timeTicksText(b.value.unsigned32);
    return 0;
}
