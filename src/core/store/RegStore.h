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

#include "store/RegFormat.h"
#include "store/RegParser.h"

namespace orv {

// A failed read or write of a value; text() is the message for the user.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& text);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The store and its accessor. Key paths are given relative to HKEY_CURRENT_USER,
// as "\Software\Tessarow\Orvane\" (the leading and trailing backslashes may be
// left out). At most one key is current; values are read, written and listed in
// the current key only.
class RegStore {
public:
    // A store kept in the file at `path`; nothing is read until load().
    explicit RegStore(const QString& path = defaultPath());

    // Tessarow/Orvane.reg in the user's configuration folder ($XDG_CONFIG_HOME,
    // else ~/.config).
    static QString defaultPath();
    const QString& path() const { return m_path; }

    // Reads the file; any earlier contents of the store and the current key
    // are dropped. A missing file gives an empty store and succeeds. A file that
    // cannot be read or understood also gives an empty store, but returns false
    // with a text naming the file (and the line) in `error`; the file itself is
    // kept aside as "<file>.bad" (or ".bad.1", ".bad.2", ...), see badCopyPath().
    bool load(QString* error = nullptr);

    // Writes the whole store: to a new file (mode 0600) in the same folder,
    // flushed to disk and then renamed over the old one; the folder is created
    // if missing. On failure returns false with the reason in `error`, and the
    // old file is left as it was.
    bool save(QString* error = nullptr);

    // Where the last load() kept a file it could not use; empty if none.
    const QString& badCopyPath() const { return m_badCopy; }

    // Whether the key exists; the current key does not change.
    bool keyExists(const QString& path) const;
    // Makes the key current, creating it and every missing key on its path
    // first when `canCreate` is set. A failed open leaves the current key.
    bool openKey(const QString& path, bool canCreate);
    void closeKey();
    bool hasCurrentKey() const { return m_current >= 0; }

    // Values of the current key; an empty name stands for the key's unnamed
    // default value. The reads throw StoreError when the value is missing or of
    // the wrong kind, the writes when no key is current.
    bool valueExists(const QString& name) const;
    qint32 readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    QString readString(const QString& name) const;
    void writeInteger(const QString& name, qint32 value);
    void writeBool(const QString& name, bool value);
    void writeString(const QString& name, const QString& text);
    // The value names of the current key, in the order of their creation.
    QStringList valueNames() const;

    // A value of the current key as stored; nothing if there is none.
    std::optional<RegValue> readRaw(const QString& name) const;
    // Creates or replaces a value of the current key with any type and data.
    void writeRaw(const QString& name, quint32 type, const QByteArray& data);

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

    void clear();
    // Takes in what the parser read from the file.
    void apply(const QVector<RegParser::Section>& sections);
    int ensureKey(const QStringList& names);
    static void setValue(Key& key, const QString& name, quint32 type, const QByteArray& data);
    const Value* find(const QString& name) const;
    QByteArray serialize() const;
    bool keepBadFile(QString* reason);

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
