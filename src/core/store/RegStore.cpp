/*
 * Holds keys and their typed values in memory and moves them as a whole to and from one text file.
 * load() feeds the parsed sections through ensureKey() and setValue(); save() turns the keys back
 * into text and swaps it in by a rename, so edits reach the disk only through save(). The value
 * accessors work on the key at m_current, so openKey() has to succeed first. Both indexes map
 * case-folded names to positions in vectors that only grow until clear() empties them. A file that
 * load() cannot use stays pending, and save() will not replace it until it is kept aside or has
 * gone.
 */
#include "store/RegStore.h"

#include "store/RegParser.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

// Hex lines are continued before they grow longer than this, backslash included.
constexpr int kHexLineLimit = 78;
// Bounds the search for a free name for an unusable file.
constexpr int kMaxBadCopies = 10000;

// Both indexes are keyed by this form, so storing and looking up must fold names in the same way.
QString fold(const QString& s) {
    return s.toCaseFolded();
}

QString systemReason(int err) {
    return qt_error_string(err);
}

// Whether a name or text can be written between quotes and read back unchanged.
bool isPlainText(const QString& s) {
    for (const QChar c : s) {
        if (regformat::isControl(c.unicode())) {
            return false;
        }
    }
    // A lone surrogate has no UTF-8 form, so it comes back as a different character and the
    // comparison fails.
    return QString::fromUtf8(s.toUtf8()) == s;
}

QString escape(const QString& s) {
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

// A key path given by a caller, as names below HKEY_CURRENT_USER.
bool splitCallerPath(const QString& path, QStringList* names) {
    // One backslash is dropped at each end, so "\Software\Tessarow\" gives two names. A second one
    // leaves an empty part, which is refused below, and "\" alone is refused as empty, so the root
    // itself cannot be named this way.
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
        if (part.isEmpty() || !isPlainText(part)) {
            return false;
        }
    }
    *names = QStringList{QString::fromLatin1(regformat::kRootName)} + parts;
    return true;
}

// Whether REG_SZ data is exactly one line of text and its ending zero byte.
bool isQuotableString(const QByteArray& data) {
    // The first zero byte must also be the last byte: "ab" with its zero has size 3 and the zero
    // at 2. Empty data needs its own test, because the -1 for "not found" would equal size - 1.
    if (data.isEmpty() || data.indexOf('\0') != data.size() - 1) {
        return false;
    }
    const QByteArray text = data.left(data.size() - 1);
    // The bytes are checked before the conversion, since fromUtf8() replaces malformed ones and
    // would hide the loss.
    return regformat::isUtf8(text) && isPlainText(QString::fromUtf8(text));
}

// The readable forms are used only where they give back the same type and bytes; everything else
// goes out as hex. A REG_DWORD of three bytes, for example, is written as hex(4): so that its
// length survives.
QByteArray valueLine(const QString& name, const RegValue& value) {
    QByteArray line = name.isEmpty() ? QByteArray("@") : '"' + escape(name).toUtf8() + '"';
    line += '=';
    const QByteArray& data = value.data;
    if (value.type == kRegDword && data.size() == 4) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) {
            // The lowest byte comes first: 01 02 00 00 gives 0x201 and the text dword:00000201.
            // The cast to uchar keeps bytes from 0x80 up from being sign-extended over the others.
            v |= static_cast<quint32>(static_cast<uchar>(data[i])) << (8 * i);
        }
        return line + "dword:" + QByteArray::number(v, 16).rightJustified(8, '0');
    }
    if (value.type == kRegSz && isQuotableString(data)) {
        return line + '"' + escape(QString::fromUtf8(data.left(data.size() - 1))).toUtf8() + '"';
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
        // The extra 1 leaves room for the backslash. A continuation line starts with two spaces
        // and takes 25 tokens of three characters, 77 in all, and the backslash makes 78. The
        // first byte always stays on the line of the name, so a long name can still exceed the
        // limit.
        if (i > 0 && line.size() + token.size() + 1 > kHexLineLimit) {
            out += line + "\\\n";
            line = "  ";
        }
        line += token;
    }
    return out + line;
}

bool readWholeFile(const QString& path, QByteArray* bytes, int* err) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    struct stat st {};
    // Opening a folder read-only succeeds, so it is turned away here and reported as EISDIR.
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
            // A signal interrupted the call before any data arrived, so the read is simply
            // repeated.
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

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // write() may take fewer bytes than asked for, so the loop goes on from where it stopped.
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
bool makeFolder(const QString& dir, int* err) {
    const QByteArray name = QFile::encodeName(dir);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        *err = ENOTDIR;
        return false;
    }
    // Only ENOENT means that something is missing and can be created; any other error, such as a
    // denied search, ends the attempt.
    if (errno != ENOENT) {
        *err = errno;
        return false;
    }
    // The recursion climbs to the nearest existing folder and creates the rest on its way back.
    // The comparison stops it at the root, which is its own parent.
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !makeFolder(parent, err)) {
        return false;
    }
    // EEXIST counts as success, as another process may have created the folder since the stat()
    // above.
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

QString RegStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tessarow/Orvane.reg");
}

// The index and m_current hold positions in m_keys, so all three are reset together. The record of
// an unusable file is not touched; load() resets that itself.
void RegStore::clear() {
    m_keys.clear();
    m_keyIndex.clear();
    m_current = -1;
}

// Returns the position of the last name's key. The list must not be empty, as names[0] is read at
// once.
int RegStore::ensureKey(const QStringList& names) {
    // Every key along the path exists; the root alone only when it is the whole path.
    QString written = names[0];
    QString folded;
    int index = -1;
    for (int i = 0; i < names.size(); ++i) {
        folded += (i > 0 ? QStringLiteral("\\") : QString()) + fold(names[i]);
        if (i > 0) {
            written += u'\\' + names[i];
        }
        index = m_keyIndex.value(folded, -1);
        if (index >= 0) {
            // The stored spelling of a parent wins: if "Software" exists, a request for
            // "software\New" creates "Software\New".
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

// Replacing a value keeps its position and the spelling of its first name, while its type may
// change. When a file repeats a name within a key, the last line therefore wins.
void RegStore::setValue(Key& key, const QString& name, quint32 type, const QByteArray& data) {
    const QString folded = fold(name);
    const int at = key.lookup.value(folded, -1);
    if (at >= 0) {
        key.values[at].value = RegValue{type, data};
        return;
    }
    key.values.append(Value{name, RegValue{type, data}});
    key.lookup.insert(folded, static_cast<int>(key.values.size()) - 1);
}

void RegStore::apply(const QVector<RegParser::Section>& sections) {
    for (const RegParser::Section& section : sections) {
        // The reference stays valid through the inner loop because setValue() never adds to
        // m_keys. A key that appears twice in the file is merged into one.
        Key& key = m_keys[ensureKey(section.names)];
        for (const RegParser::Entry& entry : section.entries) {
            setValue(key, entry.name, entry.value.type, entry.value.data);
        }
    }
}

// Keys without values are written too, so an empty key survives the next load.
QByteArray RegStore::serialize() const {
    QByteArray out = QByteArray(regformat::kHeader) + '\n';
    for (const Key& key : m_keys) {
        out += "\n[" + key.path.toUtf8() + "]\n";
        for (const Value& v : key.values) {
            out += valueLine(v.name, v.value) + '\n';
        }
    }
    out += '\n';
    return out;
}

// Returns true when the file has been kept or no longer exists. On failure m_badPending stays set,
// so the next save() tries again. Names are tried as ".bad", ".bad.1", ".bad.2"; both link() and
// O_EXCL refuse a name in use, so an earlier copy is not overwritten.
bool RegStore::keepBadFile(QString* reason) {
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
                // m_badCopy stays empty in this case, and load() then names no copy in its
                // message.
                if (errno == ENOENT) {
                    m_badPending = false;  // it has gone meanwhile: nothing to keep
                    return true;
                }
                *reason = QStringLiteral("cannot create '%1': %2").arg(name, systemReason(errno));
                return false;
            }
        } else {
            const int fd =
                ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                *reason = QStringLiteral("cannot create '%1': %2").arg(name, systemReason(errno));
                return false;
            }
            // The copy has to be on disk before the pending mark is cleared, because save() may
            // then replace the original.
            if (!writeAll(fd, m_badBytes) || ::fsync(fd) != 0) {
                // Taken before the cleanup calls, which can change errno.
                const int err = errno;
                ::close(fd);
                ::unlink(encoded.constData());
                *reason = QStringLiteral("cannot write '%1': %2").arg(name, systemReason(err));
                return false;
            }
            // close() can still report a delayed write error, so the copy counts only once it
            // succeeds.
            if (::close(fd) != 0) {
                const int err = errno;
                ::unlink(encoded.constData());
                *reason = QStringLiteral("cannot write '%1': %2").arg(name, systemReason(err));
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

bool RegStore::load(QString* error) {
    clear();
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
    if (!readWholeFile(m_path, &bytes, &err)) {
        // ENOTDIR means that a part of the path is not a folder, so no settings file can be there
        // either.
        if (err == ENOENT || err == ENOTDIR) {
            return true;  // nothing stored yet
        }
        text = QStringLiteral("Cannot read the settings file '%1': %2.")
                   .arg(m_path, systemReason(err));
        m_badLink = true;
    } else {
        const RegParser::Result parsed = RegParser::parse(bytes);
        if (parsed.ok) {
            apply(parsed.sections);
            return true;
        }
        text = QStringLiteral("Cannot read the settings file '%1', line %2: %3.")
                   .arg(m_path, QString::number(parsed.errorLine), parsed.errorReason);
        // The copy is made from the bytes the parser refused, even if the file changes in the
        // meantime.
        m_badBytes = bytes;
    }
    // Set before the attempt: keepBadFile() clears it on success, and otherwise save() finds it
    // still set.
    m_badPending = true;
    QString reason;
    if (keepBadFile(&reason)) {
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

bool RegStore::save(QString* error) {
    auto fail = [&](const QString& reason) {
        if (error) {
            *error = QStringLiteral("Cannot save the settings file '%1': %2.").arg(m_path, reason);
        }
        return false;
    };
    // This comes before anything is written, so a failure here leaves the unusable file in place.
    if (m_badPending) {
        QString reason;
        if (!keepBadFile(&reason)) {
            return fail(
                QStringLiteral("the unusable old file could not be kept aside: %1").arg(reason));
        }
    }

    // A settings file that is a symbolic link is replaced where the link points.
    QString target = m_path;
    const QFileInfo info(m_path);
    // rename() replaces a link itself rather than the file it points to, so the target is looked
    // up first.
    if (info.isSymLink()) {
        target = info.symLinkTarget();
    }
    const QString dir = QFileInfo(target).absolutePath();
    int err = 0;
    if (!makeFolder(dir, &err)) {
        return fail(
            QStringLiteral("cannot create the folder '%1': %2").arg(dir, systemReason(err)));
    }

    // The new file goes into the target's own folder because rename() cannot cross file systems.
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.") + QFileInfo(target).fileName() +
                                        QStringLiteral(".XXXXXX"));
    // The X's are replaced in place, so temp then holds the real name for the later rename() and
    // unlink().
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(
            QStringLiteral("cannot create a new file in '%1': %2").arg(dir, systemReason(errno)));
    }
    // The data is flushed before the rename; otherwise a crash could leave the settings name on an
    // incomplete file.
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, serialize()) || ::fsync(fd) != 0) {
        err = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return fail(QStringLiteral("cannot write the new file: %1").arg(systemReason(err)));
    }
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return fail(QStringLiteral("cannot write the new file: %1").arg(systemReason(err)));
    }
    // The replacement is atomic: a reader opens either the old file or the complete new one.
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return fail(QStringLiteral("cannot replace the old file: %1").arg(systemReason(err)));
    }
    // Make the new name itself durable.
    const int dirFd =
        ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or flushed does not fail the save, since the new file is
    // already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (error) {
        error->clear();
    }
    return true;
}

bool RegStore::keyExists(const QString& path) const {
    QStringList names;
    // The joined and folded path has to equal the one ensureKey() builds name by name.
    return splitCallerPath(path, &names) && m_keyIndex.contains(fold(names.join(u'\\')));
}

bool RegStore::openKey(const QString& path, bool canCreate) {
    QStringList names;
    if (!splitCallerPath(path, &names)) {
        return false;
    }
    const int index = m_keyIndex.value(fold(names.join(u'\\')), -1);
    if (index >= 0) {
        m_current = index;
        return true;
    }
    if (!canCreate) {
        return false;
    }
    // The new keys exist only in memory until save() is called.
    m_current = ensureKey(names);
    return true;
}

void RegStore::closeKey() {
    m_current = -1;
}

// Gives null both without a current key and without such a value. The pointer leads into the key's
// vector, which a later write may reallocate, so it must be used before then.
const RegStore::Value* RegStore::find(const QString& name) const {
    if (m_current < 0) {
        return nullptr;
    }
    const Key& key = m_keys[m_current];
    const int at = key.lookup.value(fold(name), -1);
    return at >= 0 ? &key.values[at] : nullptr;
}

bool RegStore::valueExists(const QString& name) const {
    return find(name) != nullptr;
}

std::optional<RegValue> RegStore::readRaw(const QString& name) const {
    const Value* v = find(name);
    if (!v) {
        return std::nullopt;
    }
    // This is a copy, so it outlives later writes, unlike the pointer from find().
    return v->value;
}

qint32 RegStore::readInteger(const QString& name) const {
    const Value* v = find(name);
    // The size is tested before the type, so a long string fails as "Failed to get data" and a
    // short one as "Invalid data type".
    if (!v || v->value.data.size() > 4) {
        throw StoreError(QStringLiteral("Failed to get data for '%1'").arg(name));
    }
    if (v->value.type != kRegDword) {
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(name));
    }
    quint32 n = 0;
    // Missing high bytes count as zero: a single byte 05 reads as 5 and empty data as 0. Four
    // bytes of FF come out as -1.
    for (int i = 0; i < v->value.data.size(); ++i) {
        n |= static_cast<quint32>(static_cast<uchar>(v->value.data[i])) << (8 * i);
    }
    return static_cast<qint32>(n);
}

bool RegStore::readBool(const QString& name) const {
    return readInteger(name) != 0;
}

QString RegStore::readString(const QString& name) const {
    const Value* v = find(name);
    if (!v) {
        throw StoreError(QStringLiteral("Failed to get data for '%1'").arg(name));
    }
    // REG_EXPAND_SZ text is accepted too, but its %NAME% references are returned unexpanded.
    if (v->value.type != kRegSz && v->value.type != kRegExpandSz) {
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(name));
    }
    const QByteArray& data = v->value.data;
    // The text ends at the first zero byte, or at the end of the data if there is none.
    const int zero = static_cast<int>(data.indexOf('\0'));
    return QString::fromUtf8(zero < 0 ? data : data.left(zero));
}

void RegStore::writeRaw(const QString& name, quint32 type, const QByteArray& data) {
    // The name is later written between quotes, so one that would not read back unchanged is
    // refused here. The data needs no such check, as valueLine() can write any bytes as hex.
    if (m_current < 0 || !isPlainText(name)) {
        throw StoreError(QStringLiteral("Failed to set data for '%1'").arg(name));
    }
    setValue(m_keys[m_current], name, type, data);
}

void RegStore::writeInteger(const QString& name, qint32 value) {
    writeRaw(name, kRegDword, regformat::dwordData(value));
}

void RegStore::writeBool(const QString& name, bool value) {
    writeInteger(name, value ? 1 : 0);
}

void RegStore::writeString(const QString& name, const QString& text) {
    // Text with a zero character inside is stored whole and saved as hex, but readString() returns
    // only the part before that zero.
    writeRaw(name, kRegSz, text.toUtf8() + '\0');
}

// Without a current key the list is empty rather than an error; the unnamed value appears as an
// empty string.
QStringList RegStore::valueNames() const {
    QStringList names;
    if (m_current >= 0) {
        for (const Value& v : m_keys[m_current].values) {
            names.append(v.name);
        }
    }
    return names;
}

}  // namespace orv
