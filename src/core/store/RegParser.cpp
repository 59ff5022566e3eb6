/*
 * Turns the bytes of a settings file into sections of named, typed values and stops at the first
 * error. The bytes are first split into checked lines; then the first character of each line sends
 * it down the key or the value path, and a value joins the section opened last. The helpers share
 * m_index, the current line, which hex data moves on over its continuation lines. A helper that
 * fails records the reason and returns false, which its callers pass straight up.
 */
#include "store/RegParser.h"

#include <utility>

namespace orv {

namespace {

// Gives -1 for anything but an ASCII hex digit, so callers test for a negative result.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// 1 to 8 hex digits as a number.
bool parseHexNumber(const QString& s, quint32* out) {
    // Eight digits fill 32 bits, so the shift below cannot lose any. "1f" gives 1, then 1 * 16 +
    // 15 = 31. *out is written only on success.
    if (s.isEmpty() || s.size() > 8) {
        return false;
    }
    quint32 n = 0;
    for (const QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0) {
            return false;
        }
        n = (n << 4) | static_cast<quint32>(d);
    }
    *out = n;
    return true;
}

// The two failures are kept apart because the callers report them with different messages.
enum class QuoteResult { Ok, Unterminated, BadEscape };

// Reads a quoted text starting at the quote at *pos; *pos ends after the closing quote.
QuoteResult parseQuoted(const QString& line, int* pos, QString* out) {
    int p = *pos + 1;
    out->clear();
    while (p < line.size()) {
        const QChar c = line[p];
        if (c == u'\\') {
            if (p + 1 < line.size() && (line[p + 1] == u'\\' || line[p + 1] == u'"')) {
                *out += line[p + 1];
                p += 2;
                continue;
            }
            return QuoteResult::BadEscape;
        }
        if (c == u'"') {
            *pos = p + 1;
            return QuoteResult::Ok;
        }
        *out += c;
        ++p;
    }
    return QuoteResult::Unterminated;
}

void skipSpaces(const QString& s, int* pos) {
    while (*pos < s.size() && s[*pos].isSpace()) {
        ++*pos;
    }
}

}  // namespace

RegParser::Result RegParser::parse(const QByteArray& bytes) {
    RegParser parser;
    parser.m_result.ok = parser.run(bytes);
    // Moved because m_result is a member of a local object, which a plain return would copy.
    return std::move(parser.m_result);
}

// Drops the sections read so far, so a failed parse hands over no partial result. Lines count from
// 1.
bool RegParser::fail(int line, const char* why) {
    m_result.sections.clear();
    m_result.errorLine = line;
    m_result.errorReason = QString::fromLatin1(why);
    return false;
}

bool RegParser::run(const QByteArray& bytes) {
    if (!splitLines(bytes) || !checkHeader()) {
        return false;
    }
    // Starts after the header line. As parseHexBytes leaves m_index at the last line it read, the
    // increment goes on to the first line after the data.
    for (m_index = 1; m_index < m_lines.size(); ++m_index) {
        const QString t = m_lines[m_index].trimmed();
        // A semicolon starts a comment only at the beginning of a line; after a value it makes the
        // line fail.
        if (t.isEmpty() || t.startsWith(u';')) {
            continue;
        }
        if (t.startsWith(u'[')) {
            if (!parseKeyLine(t)) {
                return false;
            }
            continue;
        }
        if (m_result.sections.isEmpty()) {
            return failHere("value line outside of a key");
        }
        if (!parseValueLine(t)) {
            return false;
        }
    }
    return true;
}

// Lines: LF or CR LF ends, text only, UTF-8.
bool RegParser::splitLines(const QByteArray& bytes) {
    QList<QByteArray> raw = bytes.split('\n');
    // Text that ends in a line break splits into one empty piece too many: "a\n" gives "a" and "".
    if (raw.size() > 1 && raw.last().isEmpty()) {
        raw.removeLast();
    }
    m_lines.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray l = raw[i];
        // Takes off one CR; a CR that remains is a control character and fails below.
        if (l.endsWith('\r')) {
            l.chop(1);
        }
        // A byte order mark would otherwise make the header comparison fail.
        if (i == 0 && l.startsWith("\xEF\xBB\xBF")) {
            l.remove(0, 3);
        }
        // Testing single bytes is enough, since UTF-8 uses only values from 0x80 up for characters
        // beyond ASCII. UTF-16 text fails here on its zero bytes.
        for (const char c : l) {
            if (regformat::isControl(static_cast<uchar>(c))) {
                return fail(i + 1, "not a text file");
            }
        }
        if (!regformat::isUtf8(l)) {
            return fail(i + 1, "not valid UTF-8 text");
        }
        m_lines.append(QString::fromUtf8(l));
    }
    return true;
}

bool RegParser::checkHeader() {
    if (m_lines.isEmpty() || m_lines[0].trimmed() != QLatin1String(regformat::kHeader)) {
        return fail(1, "the first line is not REGEDIT4");
    }
    return true;
}

bool RegParser::parseKeyLine(const QString& line) {
    if (line.startsWith(QLatin1String("[-"))) {
        return failHere("deleting a key is not supported");
    }
    if (line.size() < 3 || !line.endsWith(u']')) {
        return failHere("bad key line");
    }
    // For [A\B] this cuts out A\B and gives the names A and B. An empty name, as in [A\\B], is
    // refused below.
    const QStringList names = line.mid(1, line.size() - 2).split(u'\\');
    for (const QString& name : names) {
        if (name.isEmpty()) {
            return failHere("bad key line");
        }
    }
    // A key that occurs twice gives two sections in file order; nothing is merged here.
    m_result.sections.append(Section{names, {}});
    return true;
}

bool RegParser::parseValueLine(const QString& line) {
    QString name;
    int pos = 0;
    if (!parseValueName(line, &name, &pos)) {
        return false;
    }
    skipSpaces(line, &pos);
    if (pos >= line.size() || line[pos] != u'=') {
        return failHere("bad value line");
    }
    ++pos;
    skipSpaces(line, &pos);
    RegValue value;
    if (!parseData(line.mid(pos), &value)) {
        return false;
    }
    m_result.sections.last().entries.append(Entry{name, value});
    return true;
}

// The name: @ or a quoted text.
bool RegParser::parseValueName(const QString& line, QString* name, int* pos) {
    // The name stays empty, just as it does for a quoted text with nothing in it.
    if (line.startsWith(u'@')) {
        *pos = 1;
        return true;
    }
    if (!line.startsWith(u'"')) {
        return failHere("bad value line");
    }
    const QuoteResult r = parseQuoted(line, pos, name);
    if (r == QuoteResult::BadEscape) {
        return failHere("bad escape in a quoted text");
    }
    if (r == QuoteResult::Unterminated) {
        return failHere("bad value line");
    }
    return true;
}

bool RegParser::parseData(const QString& rest, RegValue* value) {
    if (rest == QLatin1String("-")) {
        return failHere("deleting a value is not supported");
    }
    if (rest.startsWith(u'"')) {
        return parseString(rest, value);
    }
    if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        return parseDword(rest, value);
    }
    if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        return parseHex(rest, value);
    }
    return failHere("bad value line");
}

bool RegParser::parseString(const QString& rest, RegValue* value) {
    QString text;
    int end = 0;
    const QuoteResult r = parseQuoted(rest, &end, &text);
    if (r == QuoteResult::BadEscape) {
        return failHere("bad escape in a quoted text");
    }
    // Anything after the closing quote makes the line fail.
    if (r == QuoteResult::Unterminated || end != rest.size()) {
        return failHere("bad value line");
    }
    value->type = kRegSz;
    // The terminating zero is part of the stored data, so "ab" takes three bytes.
    value->data = text.toUtf8() + '\0';
    return true;
}

bool RegParser::parseDword(const QString& rest, RegValue* value) {
    quint32 v = 0;
    // Skips the six characters of "dword:". The digits are hex: dword:10 is 16 and is stored as 10
    // 00 00 00.
    if (!parseHexNumber(rest.mid(6).trimmed(), &v)) {
        return failHere("bad dword data");
    }
    value->type = kRegDword;
    value->data = regformat::dwordData(static_cast<qint32>(v));
    return true;
}

bool RegParser::parseHex(const QString& rest, RegValue* value) {
    int pos = 0;
    if (!parseHexType(rest, &value->type, &pos)) {
        return false;
    }
    return parseHexBytes(rest.mid(pos), &value->data);
}

// "hex:" (REG_BINARY) or "hex(T):"; *pos ends after the colon.
bool RegParser::parseHexType(const QString& rest, quint32* type, int* pos) {
    // Starts behind "hex". mid() gives an empty string past the end, so short lines need no test
    // of their own.
    int p = 3;
    if (rest.mid(p, 1) == QLatin1String(":")) {
        *type = kRegBinary;
        *pos = p + 1;
        return true;
    }
    if (rest.mid(p, 1) != QLatin1String("(")) {
        return failHere("bad value line");
    }
    const int close = rest.indexOf(u')', p);
    // The type is a hex number too. In "hex(2):" the bracket closes at index 5 and the colon is at
    // 6, so the data starts at 5 + 2 = 7.
    if (close < 0 || !parseHexNumber(rest.mid(p + 1, close - p - 1), type) ||
        rest.mid(close + 1, 1) != QLatin1String(":")) {
        return failHere("bad value line");
    }
    *pos = close + 2;
    return true;
}

// Bytes as pairs of hex digits separated by commas; a line ending in a
// backslash goes on in the next line. Leaves m_index at the last line read.
bool RegParser::parseHexBytes(const QString& first, QByteArray* data) {
    QString segment = first;
    bool needByte = true;  // at the start or after a comma
    for (;;) {
        QString s = segment.trimmed();
        const bool continued = s.endsWith(u'\\');
        if (continued) {
            s.chop(1);
        }
        // needByte makes bytes and commas take turns: "01,02" passes, while "01,,02" and "01 02"
        // fail. A third hex digit in a row, as in "012", fails as well.
        for (int k = 0; k < s.size();) {
            if (s[k].isSpace()) {
                ++k;
            } else if (s[k] == u',') {
                if (needByte) {
                    return failHere("bad hex data");
                }
                needByte = true;
                ++k;
            } else if (k + 1 < s.size() && hexDigit(s[k]) >= 0 && hexDigit(s[k + 1]) >= 0 &&
                       (k + 2 == s.size() || hexDigit(s[k + 2]) < 0)) {
                if (!needByte) {
                    return failHere("bad hex data");
                }
                *data += static_cast<char>(hexDigit(s[k]) * 16 + hexDigit(s[k + 1]));
                needByte = false;
                k += 2;
            } else {
                return failHere("bad hex data");
            }
        }
        if (!continued) {
            break;
        }
        // A backslash promises another line, so the file may not end here.
        if (m_index + 1 >= m_lines.size()) {
            return failHere("continued line at end of file");
        }
        ++m_index;
        segment = m_lines[m_index];
        needByte = true;  // the comma before the line break may be left out
    }
    // A comma at the very end, as in "01,", is refused. "hex:" with nothing after it passes and
    // gives empty data, and so does a blank line after a continued one.
    if (needByte && !data->isEmpty() && !segment.trimmed().isEmpty()) {
        return failHere("bad hex data");
    }
    return true;
}

}  // namespace orv
