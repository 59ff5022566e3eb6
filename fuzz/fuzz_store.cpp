// Any bytes as the settings store file: Load never crashes; a store that
// loaded reads back its program key, and what it saves loads again with the
// same values.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "Strings.h"
#include "store/RegStore.h"

namespace {

// The static directory is made at the first call and lasts until the process exits, so every input
// overwrites the same file.
QString StorePath() {
    static QTemporaryDir dir;
    return dir.path() + QStringLiteral("/Orvane.reg");
}

// Appends the raw values under the four keys in a fixed order, so that the lists of two stores can
// be compared by position. A key that does not open adds nothing.
void ReadProgramKey(orv::RegStore& store, QList<orv::RegValue>* out) {
    for (const QString& key : {orv::str::programKey(), orv::str::agentHistoryKey(),
                               orv::str::communityHistoryKey(), orv::str::oidHistoryKey()}) {
        if (!store.openKey(key, false)) {
            continue;
        }
        for (const QString& name : store.valueNames()) {
            const std::optional<orv::RegValue> v = store.readRaw(name);
            if (!v) {
                std::abort();  // a listed name must be readable
            }
            out->push_back(*v);
            // A StoreError is an accepted answer to reading a value as text or as a number; an
            // exception of another type would escape and end the run.
            try {
                (void)store.readString(name);
            } catch (const orv::StoreError&) {
            }
            try {
                (void)store.readInteger(name);
            } catch (const orv::StoreError&) {
            }
        }
        store.closeKey();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = StorePath();
    {
        // The block ends the life of f, which flushes and closes the file before the store loads
        // it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    orv::RegStore store(path);
    QString error;
    const bool loaded = store.load(&error);
    // This comes before the early return so that a copy left by a failed load is removed too and
    // none pile up between inputs.
    if (!store.badCopyPath().isEmpty()) {
        QFile::remove(store.badCopyPath());
    }
    if (!loaded) {
        return 0;
    }
    QList<orv::RegValue> first;
    ReadProgramKey(store, &first);
    if (!store.save(&error)) {
        return 0;
    }
    // A second store object makes the comparison test what reached the file, not what the first
    // one still holds in memory.
    orv::RegStore again(path);
    if (!again.load(&error)) {
        std::abort();  // what the store wrote it must read
    }
    QList<orv::RegValue> second;
    ReadProgramKey(again, &second);
    if (first.size() != second.size()) {
        std::abort();
    }
    for (int i = 0; i < first.size(); ++i) {
        if (first[i].type != second[i].type || first[i].data != second[i].data) {
            std::abort();
        }
    }
    return 0;
}
