#include "RegStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

const char kHeader[] = "REGEDIT4";
const char kRootName[] = "HKEY_CURRENT_USER";
// Hex lines are continued before they grow longer than this, backslash included.
constexpr int kHexLineLimit = 78;
// Bounds the search for a free name for an unusable file.
constexpr int kMaxBadCopies = 10000;

QString Fold(const QString& s) {
    return s.toCaseFolded();
}

QString SystemReason(int err) {
    return qt_error_string(err);
}

bool IsControl(char16_t c) {
    return c < 0x20 && c != u'\t';
}

// Whether a name or text can be written between quotes and read back unchanged.
bool IsPlainText(const QString& s) {
    for (const QChar c : s) {
        if (IsControl(c.unicode())) {
            return false;
        }
    }
    return QString::fromUtf8(s.toUtf8()) == s;
}

bool IsUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

int HexDigit(QChar c) {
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
bool ParseHexNumber(const QString& s, quint32* out) {
    if (s.isEmpty() || s.size() > 8) {
        return false;
    }
    quint32 n = 0;
    for (const QChar c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return false;
        }
        n = (n << 4) | static_cast<quint32>(d);
    }
    *out = n;
    return true;
}

QString Escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    for (const QChar c : s) {
        if (c == u'\\' || c == u'"') {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

enum class QuoteResult { Ok, Unterminated, BadEscape };

// Reads a quoted text starting at the quote at *pos; *pos ends after the closing quote.
QuoteResult ParseQuoted(const QString& line, int* pos, QString* out) {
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

void SkipSpaces(const QString& s, int* pos) {
    while (*pos < s.size() && s[*pos].isSpace()) {
        ++*pos;
    }
}

// A key path given by a caller, as names below HKEY_CURRENT_USER.
bool SplitCallerPath(const QString& path, QStringList* names) {
    QString p = path;
    if (p.startsWith(u'\\')) {
        p.remove(0, 1);
    }
    if (p.endsWith(u'\\')) {
        p.chop(1);
    }
    if (p.isEmpty()) {
        return false;
    }
    const QStringList parts = p.split(u'\\');
    for (const QString& part : parts) {
        if (part.isEmpty() || !IsPlainText(part)) {
            return false;
        }
    }
    *names = QStringList{QString::fromLatin1(kRootName)} + parts;
    return true;
}

QByteArray DwordData(qint32 value) {
    const auto v = static_cast<quint32>(value);
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
    return data;
}

// Whether REG_SZ data is exactly one line of text and its ending zero byte.
bool IsQuotableString(const QByteArray& data) {
    if (data.isEmpty() || data.indexOf('\0') != data.size() - 1) {
        return false;
    }
    const QByteArray text = data.left(data.size() - 1);
    return IsUtf8(text) && IsPlainText(QString::fromUtf8(text));
}

QByteArray ValueLine(const QString& name, const RegValue& value) {
    QByteArray line = name.isEmpty() ? QByteArray("@") : '"' + Escape(name).toUtf8() + '"';
    line += '=';
    const QByteArray& data = value.data;
    if (value.type == kRegDword && data.size() == 4) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<quint32>(static_cast<uchar>(data[i])) << (8 * i);
        }
        return line + "dword:" + QByteArray::number(v, 16).rightJustified(8, '0');
    }
    if (value.type == kRegSz && IsQuotableString(data)) {
        return line + '"' + Escape(QString::fromUtf8(data.left(data.size() - 1))).toUtf8() + '"';
    }
    line += value.type == kRegBinary ? QByteArray("hex:")
                                     : "hex(" + QByteArray::number(value.type, 16) + "):";
    QByteArray out;
    for (int i = 0; i < data.size(); ++i) {
        QByteArray token =
            QByteArray::number(static_cast<uchar>(data[i]), 16).rightJustified(2, '0');
        if (i + 1 < data.size()) {
            token += ',';
        }
        if (i > 0 && line.size() + token.size() + 1 > kHexLineLimit) {
            out += line + "\\\n";
            line = "  ";
        }
        line += token;
    }
    return out + line;
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, int* err) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        *err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return false;
    }
    bytes->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes->append(buf, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Creates the folder and its missing parents (mode 0700).
bool MakeFolder(const QString& dir, int* err) {
    const QByteArray name = QFile::encodeName(dir);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        *err = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) {
        *err = errno;
        return false;
    }
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !MakeFolder(parent, err)) {
        return false;
    }
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *err = errno;
        return false;
    }
    return true;
}

}  // namespace

StoreError::StoreError(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

RegStore::RegStore(const QString& path) : m_path(path) {}

QString RegStore::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tessarow/Orvane.reg");
}

void RegStore::Clear() {
    m_keys.clear();
    m_keyIndex.clear();
    m_current = -1;
}

int RegStore::EnsureKey(const QStringList& names) {
    // Every key along the path exists; the root alone only when it is the whole path.
    QString written = names[0];
    QString folded;
    int index = -1;
    for (int i = 0; i < names.size(); ++i) {
        folded += (i > 0 ? QStringLiteral("\\") : QString()) + Fold(names[i]);
        if (i > 0) {
            written += u'\\' + names[i];
        }
        index = m_keyIndex.value(folded, -1);
        if (index >= 0) {
            written = m_keys[index].path;
            continue;
        }
        if (i == 0 && names.size() > 1) {
            continue;
        }
        Key key;
        key.path = written;
        m_keys.append(key);
        index = static_cast<int>(m_keys.size()) - 1;
        m_keyIndex.insert(folded, index);
    }
    return index;
}

void RegStore::SetValue(Key& key, const QString& name, quint32 type, const QByteArray& data) {
    const QString folded = Fold(name);
    const int at = key.lookup.value(folded, -1);
    if (at >= 0) {
        key.values[at].value = RegValue{type, data};
        return;
    }
    key.values.append(Value{name, RegValue{type, data}});
    key.lookup.insert(folded, static_cast<int>(key.values.size()) - 1);
}

bool RegStore::Parse(const QByteArray& bytes, int* lineNo, QString* reason) {
    Clear();
    auto fail = [&](int line, const char* why) {
        Clear();
        *lineNo = line;
        *reason = QString::fromLatin1(why);
        return false;
    };

    // Lines: LF or CR LF ends, text only, UTF-8.
    QList<QByteArray> raw = bytes.split('\n');
    if (raw.size() > 1 && raw.last().isEmpty()) {
        raw.removeLast();
    }
    QStringList lines;
    lines.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray l = raw[i];
        if (l.endsWith('\r')) {
            l.chop(1);
        }
        if (i == 0 && l.startsWith("\xEF\xBB\xBF")) {
            l.remove(0, 3);
        }
        for (const char c : l) {
            if (IsControl(static_cast<uchar>(c))) {
                return fail(i + 1, "not a text file");
            }
        }
        if (!IsUtf8(l)) {
            return fail(i + 1, "not valid UTF-8 text");
        }
        lines.append(QString::fromUtf8(l));
    }
    if (lines.isEmpty() || lines[0].trimmed() != QLatin1String(kHeader)) {
        return fail(1, "the first line is not REGEDIT4");
    }

    int current = -1;
    for (int i = 1; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        const int lineNumber = i + 1;
        if (t.isEmpty() || t.startsWith(u';')) {
            continue;
        }
        if (t.startsWith(u'[')) {
            if (t.startsWith(QLatin1String("[-"))) {
                return fail(lineNumber, "deleting a key is not supported");
            }
            if (t.size() < 3 || !t.endsWith(u']')) {
                return fail(lineNumber, "bad key line");
            }
            const QStringList names = t.mid(1, t.size() - 2).split(u'\\');
            for (const QString& name : names) {
                if (name.isEmpty()) {
                    return fail(lineNumber, "bad key line");
                }
            }
            current = EnsureKey(names);
            continue;
        }
        if (current < 0) {
            return fail(lineNumber, "value line outside of a key");
        }

        // The name: @ or a quoted text.
        QString name;
        int pos = 0;
        if (t.startsWith(u'@')) {
            pos = 1;
        } else if (t.startsWith(u'"')) {
            const QuoteResult r = ParseQuoted(t, &pos, &name);
            if (r == QuoteResult::BadEscape) {
                return fail(lineNumber, "bad escape in a quoted text");
            }
            if (r == QuoteResult::Unterminated) {
                return fail(lineNumber, "bad value line");
            }
        } else {
            return fail(lineNumber, "bad value line");
        }
        SkipSpaces(t, &pos);
        if (pos >= t.size() || t[pos] != u'=') {
            return fail(lineNumber, "bad value line");
        }
        ++pos;
        SkipSpaces(t, &pos);
        const QString rest = t.mid(pos);

        quint32 type = kRegNone;
        QByteArray data;
        if (rest == QLatin1String("-")) {
            return fail(lineNumber, "deleting a value is not supported");
        }
        if (rest.startsWith(u'"')) {
            QString text;
            int end = 0;
            const QuoteResult r = ParseQuoted(rest, &end, &text);
            if (r == QuoteResult::BadEscape) {
                return fail(lineNumber, "bad escape in a quoted text");
            }
            if (r == QuoteResult::Unterminated || end != rest.size()) {
                return fail(lineNumber, "bad value line");
            }
            type = kRegSz;
            data = text.toUtf8() + '\0';
        } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            quint32 v = 0;
            if (!ParseHexNumber(rest.mid(6).trimmed(), &v)) {
                return fail(lineNumber, "bad dword data");
            }
            type = kRegDword;
            data = DwordData(static_cast<qint32>(v));
        } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            int p = 3;
            if (rest.mid(p, 1) == QLatin1String(":")) {
                type = kRegBinary;
                p += 1;
            } else if (rest.mid(p, 1) == QLatin1String("(")) {
                const int close = rest.indexOf(u')', p);
                if (close < 0 || !ParseHexNumber(rest.mid(p + 1, close - p - 1), &type) ||
                    rest.mid(close + 1, 1) != QLatin1String(":")) {
                    return fail(lineNumber, "bad value line");
                }
                p = close + 2;
            } else {
                return fail(lineNumber, "bad value line");
            }
            // Bytes as pairs of hex digits separated by commas; a line ending in a
            // backslash goes on in the next line.
            QString segment = rest.mid(p);
            int segLine = i;
            bool needByte = true;  // at the start or after a comma
            for (;;) {
                QString s = segment.trimmed();
                const bool continued = s.endsWith(u'\\');
                if (continued) {
                    s.chop(1);
                }
                for (int k = 0; k < s.size();) {
                    if (s[k].isSpace()) {
                        ++k;
                    } else if (s[k] == u',') {
                        if (needByte) {
                            return fail(segLine + 1, "bad hex data");
                        }
                        needByte = true;
                        ++k;
                    } else if (k + 1 < s.size() && HexDigit(s[k]) >= 0 && HexDigit(s[k + 1]) >= 0 &&
                               (k + 2 == s.size() || HexDigit(s[k + 2]) < 0)) {
                        if (!needByte) {
                            return fail(segLine + 1, "bad hex data");
                        }
                        data += static_cast<char>(HexDigit(s[k]) * 16 + HexDigit(s[k + 1]));
                        needByte = false;
                        k += 2;
                    } else {
                        return fail(segLine + 1, "bad hex data");
                    }
                }
                if (!continued) {
                    break;
                }
                if (segLine + 1 >= lines.size()) {
                    return fail(segLine + 1, "continued line at end of file");
                }
                ++segLine;
                segment = lines[segLine];
                needByte = true;  // the comma before the line break may be left out
            }
            if (needByte && !data.isEmpty() && !segment.trimmed().isEmpty()) {
                return fail(segLine + 1, "bad hex data");
            }
            i = segLine;
        } else {
            return fail(lineNumber, "bad value line");
        }
        SetValue(m_keys[current], name, type, data);
    }
    return true;
}

QByteArray RegStore::Serialize() const {
    QByteArray out = QByteArray(kHeader) + '\n';
    for (const Key& key : m_keys) {
        out += "\n[" + key.path.toUtf8() + "]\n";
        for (const Value& v : key.values) {
            out += ValueLine(v.name, v.value) + '\n';
        }
    }
    out += '\n';
    return out;
}

bool RegStore::KeepBadFile(QString* reason) {
    const QByteArray original = QFile::encodeName(m_path);
    for (int n = 0; n < kMaxBadCopies; ++n) {
        QString name = m_path + QStringLiteral(".bad");
        if (n > 0) {
            name += u'.' + QString::number(n);
        }
        const QByteArray encoded = QFile::encodeName(name);
        if (m_badLink) {
            // The file could not be read: give it a second name instead.
            if (::link(original.constData(), encoded.constData()) != 0) {
                if (errno == EEXIST) {
                    continue;
                }
                if (errno == ENOENT) {
                    m_badPending = false;  // it has gone meanwhile: nothing to keep
                    return true;
                }
                *reason = QStringLiteral("cannot create '%1': %2").arg(name, SystemReason(errno));
                return false;
            }
        } else {
            const int fd =
                ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                *reason = QStringLiteral("cannot create '%1': %2").arg(name, SystemReason(errno));
                return false;
            }
            if (!WriteAll(fd, m_badBytes) || ::fsync(fd) != 0) {
                const int err = errno;
                ::close(fd);
                ::unlink(encoded.constData());
                *reason = QStringLiteral("cannot write '%1': %2").arg(name, SystemReason(err));
                return false;
            }
            if (::close(fd) != 0) {
                const int err = errno;
                ::unlink(encoded.constData());
                *reason = QStringLiteral("cannot write '%1': %2").arg(name, SystemReason(err));
                return false;
            }
        }
        m_badCopy = name;
        m_badPending = false;
        m_badBytes.clear();
        return true;
    }
    *reason = QStringLiteral("no free name for a copy beside '%1'").arg(m_path);
    return false;
}

bool RegStore::Load(QString* error) {
    Clear();
    m_badCopy.clear();
    m_badPending = false;
    m_badLink = false;
    m_badBytes.clear();
    if (error) {
        error->clear();
    }

    QByteArray bytes;
    int err = 0;
    QString text;
    if (!ReadWholeFile(m_path, &bytes, &err)) {
        if (err == ENOENT || err == ENOTDIR) {
            return true;  // nothing stored yet
        }
        text = QStringLiteral("Cannot read the settings file '%1': %2.")
                   .arg(m_path, SystemReason(err));
        m_badLink = true;
    } else {
        int line = 0;
        QString reason;
        if (Parse(bytes, &line, &reason)) {
            return true;
        }
        text = QStringLiteral("Cannot read the settings file '%1', line %2: %3.")
                   .arg(m_path, QString::number(line), reason);
        m_badBytes = bytes;
    }
    m_badPending = true;
    QString reason;
    if (KeepBadFile(&reason)) {
        if (!m_badCopy.isEmpty()) {
            text += QStringLiteral(" It has been kept as '%1'.").arg(m_badCopy);
        }
    } else {
        text += QStringLiteral(" It could not be kept aside: %1.").arg(reason);
    }
    if (error) {
        *error = text;
    }
    return false;
}

bool RegStore::Save(QString* error) {
    auto fail = [&](const QString& reason) {
        if (error) {
            *error = QStringLiteral("Cannot save the settings file '%1': %2.").arg(m_path, reason);
        }
        return false;
    };
    if (m_badPending) {
        QString reason;
        if (!KeepBadFile(&reason)) {
            return fail(
                QStringLiteral("the unusable old file could not be kept aside: %1").arg(reason));
        }
    }

    // A settings file that is a symbolic link is replaced where the link points.
    QString target = m_path;
    const QFileInfo info(m_path);
    if (info.isSymLink()) {
        target = info.symLinkTarget();
    }
    const QString dir = QFileInfo(target).absolutePath();
    int err = 0;
    if (!MakeFolder(dir, &err)) {
        return fail(
            QStringLiteral("cannot create the folder '%1': %2").arg(dir, SystemReason(err)));
    }

    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.") + QFileInfo(target).fileName() +
                                        QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(
            QStringLiteral("cannot create a new file in '%1': %2").arg(dir, SystemReason(errno)));
    }
    if (::fchmod(fd, 0600) != 0 || !WriteAll(fd, Serialize()) || ::fsync(fd) != 0) {
        err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return fail(QStringLiteral("cannot write the new file: %1").arg(SystemReason(err)));
    }
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return fail(QStringLiteral("cannot write the new file: %1").arg(SystemReason(err)));
    }
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return fail(QStringLiteral("cannot replace the old file: %1").arg(SystemReason(err)));
    }
    // Make the new name itself durable.
    const int dirFd =
        ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (error) {
        error->clear();
    }
    return true;
}

bool RegStore::KeyExists(const QString& path) const {
    QStringList names;
    return SplitCallerPath(path, &names) && m_keyIndex.contains(Fold(names.join(u'\\')));
}

bool RegStore::OpenKey(const QString& path, bool canCreate) {
    QStringList names;
    if (!SplitCallerPath(path, &names)) {
        return false;
    }
    const int index = m_keyIndex.value(Fold(names.join(u'\\')), -1);
    if (index >= 0) {
        m_current = index;
        return true;
    }
    if (!canCreate) {
        return false;
    }
    m_current = EnsureKey(names);
    return true;
}

void RegStore::CloseKey() {
    m_current = -1;
}

const RegStore::Value* RegStore::Find(const QString& name) const {
    if (m_current < 0) {
        return nullptr;
    }
    const Key& key = m_keys[m_current];
    const int at = key.lookup.value(Fold(name), -1);
    return at >= 0 ? &key.values[at] : nullptr;
}

bool RegStore::ValueExists(const QString& name) const {
    return Find(name) != nullptr;
}

std::optional<RegValue> RegStore::ReadRaw(const QString& name) const {
    const Value* v = Find(name);
    if (!v) {
        return std::nullopt;
    }
    return v->value;
}

qint32 RegStore::ReadInteger(const QString& name) const {
    const Value* v = Find(name);
    if (!v || v->value.data.size() > 4) {
        throw StoreError(QStringLiteral("Failed to get data for '%1'").arg(name));
    }
    if (v->value.type != kRegDword) {
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(name));
    }
    quint32 n = 0;
    for (int i = 0; i < v->value.data.size(); ++i) {
        n |= static_cast<quint32>(static_cast<uchar>(v->value.data[i])) << (8 * i);
    }
    return static_cast<qint32>(n);
}

bool RegStore::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

QString RegStore::ReadString(const QString& name) const {
    const Value* v = Find(name);
    if (!v) {
        throw StoreError(QStringLiteral("Failed to get data for '%1'").arg(name));
    }
    if (v->value.type != kRegSz && v->value.type != kRegExpandSz) {
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(name));
    }
    const QByteArray& data = v->value.data;
    const int zero = static_cast<int>(data.indexOf('\0'));
    return QString::fromUtf8(zero < 0 ? data : data.left(zero));
}

void RegStore::WriteRaw(const QString& name, quint32 type, const QByteArray& data) {
    if (m_current < 0 || !IsPlainText(name)) {
        throw StoreError(QStringLiteral("Failed to set data for '%1'").arg(name));
    }
    SetValue(m_keys[m_current], name, type, data);
}

void RegStore::WriteInteger(const QString& name, qint32 value) {
    WriteRaw(name, kRegDword, DwordData(value));
}

void RegStore::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void RegStore::WriteString(const QString& name, const QString& text) {
    WriteRaw(name, kRegSz, text.toUtf8() + '\0');
}

QStringList RegStore::GetValueNames() const {
    QStringList names;
    if (m_current >= 0) {
        for (const Value& v : m_keys[m_current].values) {
            names.append(v.name);
        }
    }
    return names;
}

}  // namespace orv
