// Loading MIB modules with net-snmp's parser, file by file, and making the
// catalog of what it said. Everything here runs with the MIB tree's lock held.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "mib/MibCatalog.h"
#include "mib/MibTree.h"
#include "snmp/Library.h"

namespace orv::mib {

namespace {

// A file of a MIB folder and what became of it.
struct FileRecord {
    QString path;
    QByteArray native;    // the path as net-snmp gets it
    bool regular = true;  // a file that can be read as a stream
    bool registered = false;
    QString module;  // the module it holds, once registered
    QList<ParserMessage> messages;
    int moreMessages = 0;
};

// Names that net-snmp leaves out of a folder (dot files, editor backups).
bool isSkippedName(const QString& name) {
    return name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
           name.startsWith(QLatin1Char('#')) || name.endsWith(QLatin1Char('#')) ||
           name.endsWith(QLatin1Char('~'));
}

// The files of a folder in net-snmp's order: by name, byte by byte.
std::vector<FileRecord> filesOf(const QString& folder) {
    std::vector<FileRecord> files;
    const QDir dir(folder);
    if (!dir.exists()) {
        return files;
    }
    const QFileInfoList infos =
        dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : infos) {
        if (info.isDir() || isSkippedName(info.fileName())) {
            continue;
        }
        FileRecord file;
        file.path = dir.filePath(info.fileName());
        file.native = QFile::encodeName(file.path);
        // A pipe or a device would block the parser, or never end.
        file.regular = info.isFile();
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const FileRecord& a, const FileRecord& b) { return a.native < b.native; });
    return files;
}

// The module's name and file, by its index in net-snmp's module table.
struct module* moduleById(int modid) {
    return find_module(modid);
}

// Every module that has a node in the MIB tree.
QSet<int> modulesInTree() {
    QSet<int> found;
    std::vector<struct tree*> pending;
    if (struct tree* head = get_tree_head()) {
        pending.push_back(head);
    }
    while (!pending.empty()) {
        struct tree* peer = pending.back();
        pending.pop_back();
        for (; peer; peer = peer->next_peer) {
            found.insert(peer->modid);
            for (int i = 0; i < peer->number_modules && peer->module_list; ++i) {
                found.insert(peer->module_list[i]);
            }
            if (peer->child_list) {
                pending.push_back(peer->child_list);
            }
        }
    }
    return found;
}

// What the first few bytes of a file that holds no module look like.
QString notAModuleReason(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot be read: %1").arg(file.errorString());
    }
    const QByteArray head = file.read(4096);
    if (head.isEmpty()) {
        return QStringLiteral("the file is empty, not a MIB module");
    }
    int control = 0;
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) {
            return QStringLiteral("binary data, not a MIB module");
        }
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') {
            ++control;
        }
    }
    if (control * 10 > head.size()) {
        return QStringLiteral("binary data, not a MIB module");
    }
    const QByteArray start = head.trimmed().toLower();
    if (start.startsWith('<') && start.contains("<html")) {
        return QStringLiteral("an HTML page, not a MIB module");
    }
    if (start.startsWith("<?xml")) {
        return QStringLiteral("an XML file, not a MIB module");
    }
    return QStringLiteral(
        "not a MIB module: it does not begin with \u201cMODULE-NAME DEFINITIONS ::= BEGIN\u201d");
}

bool isProblem(const ParserMessage& m) {
    return m.kind == ParserMessage::Kind::Problem || m.kind == ParserMessage::Kind::MissingModule ||
           m.kind == ParserMessage::Kind::MissingSymbol;
}

// "<file name>, line N: <text>", or without the line when none is known.
QString placed(const QString& path, int line, const QString& text) {
    const QString name = QFileInfo(path).fileName();
    return line > 0 ? QStringLiteral("%1, line %2: %3").arg(name).arg(line).arg(text)
                    : QStringLiteral("%1: %2").arg(name, text);
}

// The one line that says why a module is not (fully) loaded.
QString problemReason(const FileRecord& file) {
    // An import from a module that is not found, with the symbols it was needed for.
    QStringList missing;
    int missingLine = 0;
    for (const ParserMessage& m : file.messages) {
        if (m.kind == ParserMessage::Kind::MissingModule && !missing.contains(m.missingModule)) {
            missing << m.missingModule;
            if (missingLine == 0) {
                missingLine = m.line;
            }
        }
    }
    if (!missing.isEmpty()) {
        QStringList symbols;
        for (const ParserMessage& m : file.messages) {
            // Names from a module that is not found come as "in module #-1".
            if (m.kind == ParserMessage::Kind::MissingSymbol &&
                (m.missingModule.startsWith(QLatin1Char('#')) ||
                 missing.contains(m.missingModule)) &&
                !symbols.contains(m.missingSymbol)) {
                symbols << m.missingSymbol;
            }
        }
        QString text = missing.size() == 1
                           ? QStringLiteral("Cannot find module (%1)").arg(missing.first())
                           : QStringLiteral("Cannot find modules (%1)")
                                 .arg(missing.join(QStringLiteral(", ")));
        if (!symbols.isEmpty()) {
            text += QStringLiteral(", needed for %1").arg(symbols.join(QStringLiteral(", ")));
        }
        return placed(file.path, missingLine, text);
    }
    const ParserMessage* best = nullptr;
    // An error with its line beats a warning, and any message with a line
    // beats one without; of equals, the one nearest the file's start.
    auto rank = [](const ParserMessage& x) {
        return (x.line > 0 ? 2 : 0) + (x.priority <= LOG_ERR ? 1 : 0);
    };
    for (const ParserMessage& m : file.messages) {
        if (!isProblem(m)) {
            continue;
        }
        if (!best || rank(m) > rank(*best) || (rank(m) == rank(*best) && m.line < best->line)) {
            best = &m;
        }
    }
    return best ? placed(file.path, best->line, best->text) : QString();
}

class Loading {
public:
    Loading(const QStringList& folders, const LoadProgress& progress,
            const std::atomic<bool>* cancel)
        : m_progress(progress), m_cancel(cancel) {
        m_catalog.folders = folders;
        for (const QString& folder : folders) {
            for (FileRecord& file : filesOf(folder)) {
                m_byPath.insert(file.path, static_cast<int>(m_files.size()));
                m_files.push_back(std::move(file));
            }
        }
    }

    Catalog run() {
        snmp::detail::ParserLog log(
            [this](int priority, const char* text) { take(priority, text); });

        QStringList dirs = m_catalog.folders;
        netsnmp_set_mib_directory(
            dirs.join(QLatin1Char(ENV_SEPARATOR_CHAR)).toLocal8Bit().constData());
        shutdown_mib();
        netsnmp_init_mib_internals();

        registerModules();
        readModules();
        if (m_catalog.complete) {
            m_current = -1;
            adopt_orphans();
            settleUndefined();
        }
        makeEntries();
        return std::move(m_catalog);
    }

private:
    bool cancelled() const { return m_cancel && m_cancel->load(); }

    // net-snmp notes the module of every file (the first two words of the
    // file); a module of the same name in a later file takes its place.
    void registerModules() {
        int modules = 0;
        for (int i = 0; i < static_cast<int>(m_files.size()); ++i) {
            FileRecord& file = m_files[static_cast<std::size_t>(i)];
            if (!file.regular) {
                continue;
            }
            m_current = i;
            const char* name = std::strrchr(file.native.constData(), '/');
            if (add_mibfile(file.native.constData(), name ? name + 1 : file.native.constData()) !=
                0) {
                continue;
            }
            file.registered = true;
            if (struct module* mp = moduleById(modules)) {
                ++modules;
                file.module = QString::fromUtf8(mp->name);
                continue;
            }
            // A module noted before now lives in this file.
            for (int id = 0; id < modules; ++id) {
                struct module* mp = moduleById(id);
                if (mp && mp->file && file.native == mp->file) {
                    file.module = QString::fromUtf8(mp->name);
                    break;
                }
            }
        }
        m_current = -1;
    }

    // Reads every module in net-snmp's own order: the modules of its default
    // list first, as its start does, then all the others, the module noted
    // last first, as read_all_mibs does. Where two modules define the same
    // node, the one read first gives it its clauses (RFC1213-MIB's INDEX of
    // ipAddrTable, not RFC1158-MIB's table without one), so the order keeps
    // names and tables as they have always been. A module read before as
    // another one's import is not read again.
    void readModules() {
        std::vector<int> order;
        std::vector<bool> queued(m_files.size(), false);
        auto queue = [&](const char* name) {
            const int modid = which_module(name);
            struct module* mp = modid >= 0 ? moduleById(modid) : nullptr;
            const int at = mp && mp->file ? m_byPath.value(QFile::decodeName(mp->file), -1) : -1;
            if (at >= 0 && !queued[static_cast<std::size_t>(at)]) {
                queued[static_cast<std::size_t>(at)] = true;
                order.push_back(at);
            }
        };
#ifdef NETSNMP_DEFAULT_MIBS
        for (const QByteArray& name : QByteArray(NETSNMP_DEFAULT_MIBS).split(ENV_SEPARATOR_CHAR)) {
            if (!name.isEmpty()) {
                queue(name.constData());
            }
        }
#endif
        int modules = 0;
        while (moduleById(modules)) {
            ++modules;
        }
        for (int modid = modules - 1; modid >= 0; --modid) {
            queue(moduleById(modid)->name);
        }

        const int total = static_cast<int>(m_files.size());
        int done = total - static_cast<int>(order.size());
        for (int i : order) {
            if (cancelled()) {
                m_catalog.complete = false;
                return;
            }
            const FileRecord& file = m_files[static_cast<std::size_t>(i)];
            const QByteArray name = file.module.toUtf8();
            const int modid = which_module(name.constData());
            struct module* mp = modid >= 0 ? moduleById(modid) : nullptr;
            if (mp && mp->no_imports == -1) {
                m_current = i;
                netsnmp_read_module(name.constData());
                m_current = -1;
            }
            ++done;
            if (m_progress) {
                m_progress(done, total);
            }
        }
        if (m_progress && order.empty()) {
            m_progress(total, total);
        }
    }

    // A node that was not defined when a module was read may have come with
    // a module read later; the nodes below it were placed then, and what was
    // said of it is a note, not a problem.
    void settleUndefined() {
        for (FileRecord& file : m_files) {
            for (ParserMessage& m : file.messages) {
                if (m.kind != ParserMessage::Kind::Problem || m.undefinedIdentifier.isEmpty()) {
                    continue;
                }
                const QByteArray name = m.undefinedIdentifier.toUtf8();
                if (find_tree_node(name.constData(), -1)) {
                    m.kind = ParserMessage::Kind::Note;
                }
            }
        }
    }

    // The file whose module is the one net-snmp uses.
    bool isUsed(const FileRecord& file) const {
        const QByteArray name = file.module.toUtf8();
        const int modid = which_module(name.constData());
        struct module* mp = modid >= 0 ? moduleById(modid) : nullptr;
        return mp && mp->file && file.native == mp->file;
    }

    QString usedFileOf(const QString& module) const {
        const QByteArray name = module.toUtf8();
        const int modid = which_module(name.constData());
        struct module* mp = modid >= 0 ? moduleById(modid) : nullptr;
        return mp && mp->file ? QFile::decodeName(mp->file) : QString();
    }

    // One message of the parser, put with the file it is about.
    void take(int priority, const char* text) {
        ParserMessage m = readParserMessage(priority, QByteArray(text));
        if (m.kind == ParserMessage::Kind::Noise) {
            return;
        }
        int target = -1;
        if (!m.file.isEmpty()) {
            target = m_byPath.value(m.file, -1);
        }
        if (target < 0 && !m.module.isEmpty()) {
            const QString used = usedFileOf(m.module);
            target = m_byPath.value(used, -1);
        }
        if (target < 0) {
            // "<file>: <reason>", as a file that cannot be opened is reported.
            for (int colon = m.text.indexOf(QStringLiteral(": ")); colon > 0;
                 colon = m.text.indexOf(QStringLiteral(": "), colon + 1)) {
                target = m_byPath.value(m.text.left(colon), -1);
                if (target >= 0) {
                    m.file = m.text.left(colon);
                    m.text = m.text.mid(colon + 2);
                    m.kind = ParserMessage::Kind::Problem;
                    break;
                }
            }
        }
        if (target < 0) {
            target = m_current;
        }
        if (target < 0) {
            return;
        }
        FileRecord& file = m_files[static_cast<std::size_t>(target)];
        if (file.messages.size() < kMaxMessages) {
            file.messages << m;
        } else {
            ++file.moreMessages;
        }
    }

    void makeEntries() {
        const QSet<int> inTree = modulesInTree();
        for (FileRecord& file : m_files) {
            ModuleEntry entry;
            entry.file = file.path;
            entry.module = file.module;
            entry.messages = file.messages;
            entry.moreMessages = file.moreMessages;
            if (!file.regular) {
                entry.state = ModuleState::NotAModule;
                entry.reason = placed(file.path, 0, QStringLiteral("not a regular file"));
            } else if (!file.registered) {
                // What the parser said of such a file (a token too long, the
                // file cannot be opened) stays among its messages.
                entry.state = ModuleState::NotAModule;
                entry.reason = placed(file.path, 0, notAModuleReason(file.path));
            } else if (!isUsed(file)) {
                entry.state = ModuleState::NotUsed;
                entry.reason = placed(file.path, 0,
                                      QStringLiteral("module %1 is also in %2, which is used")
                                          .arg(file.module, usedFileOf(file.module)));
            } else {
                const bool problems =
                    std::any_of(file.messages.begin(), file.messages.end(), isProblem);
                const QByteArray name = file.module.toUtf8();
                const bool present = inTree.contains(which_module(name.constData()));
                if (!problems) {
                    entry.state = ModuleState::Loaded;
                } else {
                    entry.state =
                        present ? ModuleState::LoadedWithProblems : ModuleState::NotLoaded;
                    entry.reason = problemReason(file);
                }
            }
            m_catalog.entries.push_back(std::move(entry));
        }
    }

    Catalog m_catalog;
    std::vector<FileRecord> m_files;
    QHash<QString, int> m_byPath;
    int m_current = -1;  // the file being registered or read
    LoadProgress m_progress;
    const std::atomic<bool>* m_cancel;
};

}  // namespace

Catalog MibTree::loadModules(const QStringList& folders, const LoadProgress& progress,
                             const std::atomic<bool>* cancel) {
    Catalog catalog;
    {
        // Not lockForReading: the load does not wait for loads announced,
        // it is one of them.
        std::lock_guard<std::mutex> lock(m_mutex);
        catalog = Loading(folders, progress, cancel).run();
    }
    if (catalog.complete) {
        std::lock_guard<std::mutex> lock(m_lastMutex);
        m_last = catalog;
    }
    return catalog;
}

Catalog MibTree::lastCatalog() const {
    std::lock_guard<std::mutex> lock(m_lastMutex);
    return m_last;
}

}  // namespace orv::mib
