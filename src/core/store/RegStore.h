// The per-user settings store: keys holding typed values, kept in one text file
// in the form of a registry export ("REGEDIT4"), in place of the registry's
// HKEY_CURRENT_USER.
//
// Every value is its type number and its raw data bytes, as in the registry:
// a REG_SZ holds UTF-8 text and one zero byte, a REG_DWORD four bytes,
// little-endian. Keys and values keep the order of their creation; names
// compare without regard to case but keep the case they were created with.
// Keys and values that the program does not use are kept and written back.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <stdexcept>

namespace orv {

// A failed read or write of a value; Text() is the message for the user.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& text);
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

// Value types, numbered as in the registry. Any other number is kept as well.
enum RegType : quint32 {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
};

// A value as stored: its type number and its data bytes.
struct RegValue {
    quint32 type = kRegNone;
    QByteArray data;
};

// The store and its accessor. Key paths are given relative to HKEY_CURRENT_USER,
// as "\Software\Tessarow\Orvane\" (the leading and trailing backslashes may be
// left out). At most one key is current; values are read, written and listed in
// the current key only.
class RegStore {
public:
    // A store kept in the file at `path`; nothing is read until Load().
    explicit RegStore(const QString& path = DefaultPath());

    // Tessarow/Orvane.reg in the user's configuration folder ($XDG_CONFIG_HOME,
    // else ~/.config).
    static QString DefaultPath();
    const QString& Path() const { return m_path; }

    // Reads the file; any earlier contents of the store and the current key
    // are dropped. A missing file gives an empty store and succeeds. A file that
    // cannot be read or understood also gives an empty store, but returns false
    // with a text naming the file (and the line) in `error`; the file itself is
    // kept aside as "<file>.bad" (or ".bad.1", ".bad.2", ...), see BadCopyPath().
    bool Load(QString* error = nullptr);

    // Writes the whole store: to a new file (mode 0600) in the same folder,
    // flushed to disk and then renamed over the old one; the folder is created
    // if missing. On failure returns false with the reason in `error`, and the
    // old file is left as it was.
    bool Save(QString* error = nullptr);

    // Where the last Load() kept a file it could not use; empty if none.
    const QString& BadCopyPath() const { return m_badCopy; }

    // Whether the key exists; the current key does not change.
    bool KeyExists(const QString& path) const;
    // Makes the key current, creating it and every missing key on its path
    // first when `canCreate` is set. A failed open leaves the current key.
    bool OpenKey(const QString& path, bool canCreate);
    void CloseKey();
    bool HasCurrentKey() const { return m_current >= 0; }

    // Values of the current key; an empty name stands for the key's unnamed
    // default value. The reads throw StoreError when the value is missing or of
    // the wrong kind, the writes when no key is current.
    bool ValueExists(const QString& name) const;
    qint32 ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;
    QString ReadString(const QString& name) const;
    void WriteInteger(const QString& name, qint32 value);
    void WriteBool(const QString& name, bool value);
    void WriteString(const QString& name, const QString& text);
    // The value names of the current key, in the order of their creation.
    QStringList GetValueNames() const;

    // A value of the current key as stored; nothing if there is none.
    std::optional<RegValue> ReadRaw(const QString& name) const;
    // Creates or replaces a value of the current key with any type and data.
    void WriteRaw(const QString& name, quint32 type, const QByteArray& data);

private:
    struct Value {
        QString name;  // as created
        RegValue value;
    };
    struct Key {
        QString path;                // as written between the brackets, root included
        QVector<Value> values;       // in creation order
        QHash<QString, int> lookup;  // case-folded name -> position in values
    };

    void Clear();
    bool Parse(const QByteArray& bytes, int* line, QString* reason);
    int EnsureKey(const QStringList& names);
    static void SetValue(Key& key, const QString& name, quint32 type, const QByteArray& data);
    const Value* Find(const QString& name) const;
    QByteArray Serialize() const;
    bool KeepBadFile(QString* reason);

    QString m_path;
    QVector<Key> m_keys;             // in creation order
    QHash<QString, int> m_keyIndex;  // case-folded path -> position in m_keys
    int m_current = -1;

    QString m_badCopy;          // where an unusable file was kept
    bool m_badPending = false;  // an unusable file still has to be kept aside
    bool m_badLink = false;     // ... by a second name, as it could not be read
    QByteArray m_badBytes;      // ... or from these bytes
};

}  // namespace orv
