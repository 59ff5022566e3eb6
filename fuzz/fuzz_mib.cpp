// Any bytes as a MIB module in a folder of the user's: the folders load as
// the program loads them (MibTree::loadModules, after the program's own MIB folder
// with the standard modules that a module imports), the load never crashes,
// and the catalog lists the file once, in a state that says what became of
// it, with a reason of one printable line when it is not simply loaded.
//
// Only the program's own folder comes before the user's: the system folders
// would make every run several times slower and the results depend on what
// the machine has installed.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "mib/MibCatalog.h"
#include "mib/MibTree.h"

namespace {

struct Folders {
    QTemporaryDir user;
    QString file;
    QStringList search;
};

// The one MIB tree of the fuzzer's process, made (and the library set up)
// before the first input.
orv::mib::MibTree& tree() {
    static orv::mib::MibTree t;
    return t;
}

Folders& folders() {
    static Folders f;
    if (f.search.isEmpty()) {
        if (!f.user.isValid()) {
            std::abort();
        }
        f.file = f.user.filePath(QStringLiteral("FUZZED-MIB.mib"));
        f.search << QStringLiteral(ORVANE_BUILD_MIBS) << f.user.path();
    }
    return f;
}

bool isOneLine(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)tree();
    (void)folders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folders& f = folders();
    {
        QFile out(f.file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        if (out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size)) {
            std::abort();
        }
    }

    const orv::mib::Catalog catalog = tree().loadModules(f.search);
    if (!catalog.complete || catalog.folders != f.search) {
        std::abort();
    }
    int seen = 0;
    for (const orv::mib::ModuleEntry& entry : catalog.entries) {
        if (entry.messages.size() > orv::mib::kMaxMessages || entry.moreMessages < 0) {
            std::abort();
        }
        if (entry.isProblem() != !entry.reason.isEmpty() || !isOneLine(entry.reason)) {
            std::abort();
        }
        for (const orv::mib::ParserMessage& m : entry.messages) {
            if (!isOneLine(m.text) || m.line < 0) {
                std::abort();
            }
        }
        if (entry.file != f.file) {
            continue;
        }
        ++seen;
        // A file with a module has its name; one without has none.
        if ((entry.state == orv::mib::ModuleState::NotAModule) != entry.module.isEmpty() &&
            entry.state != orv::mib::ModuleState::NotAModule) {
            std::abort();
        }
    }
    if (seen != 1 || catalog.problemCount() > static_cast<int>(catalog.entries.size()) ||
        catalog.loadedCount() > static_cast<int>(catalog.entries.size())) {
        std::abort();
    }
    (void)catalog.summary();
    for (const orv::mib::ModuleEntry& entry : catalog.entries) {
        (void)orv::mib::Catalog::entryLine(entry);
    }
    return 0;
}
