// Engine IDs as hex text and back (declared with the receiver).
#include "notify/Receiver.h"

namespace orv::notify {

// Writes two lower-case digits for each byte, leading zeros included: byte 0x0a gives "0a". The
// loop variable is unsigned so that c >> 4 stays within 0 to 15.
std::string engineIdToHex(const std::string& engineId) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(engineId.size() * 2);
    for (unsigned char c : engineId) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// `engineId` is emptied first and filled only on success, so it is empty after a false.
bool engineIdFromHex(const std::string& text, std::string& engineId) {
    engineId.clear();
    std::size_t i = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        i = 2;
    }
    auto value = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string bytes;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ':') {
            ++i;
            continue;
        }
        // Separators may stand between bytes, not inside one: "80:00" is read, "8:00" is refused,
        // and so is a single digit at the end.
        if (i + 1 >= text.size() || value(text[i]) < 0 || value(text[i + 1]) < 0) {
            return false;
        }
        bytes += static_cast<char>(value(text[i]) * 16 + value(text[i + 1]));
        i += 2;
    }
    // SNMP allows engine IDs of 5 to 32 bytes.
    if (bytes.size() < 5 || bytes.size() > 32) {
        return false;
    }
    engineId = std::move(bytes);
    return true;
}

}  // namespace orv::notify
