// The catalog of MIB modules: every file found in the MIB folders, whether
// the module in it was loaded, and if not, why, in one line made from what
// net-snmp's parser reported. Loading replaces net-snmp's whole MIB tree.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

#include "mib/ParserMessages.h"

namespace orv::mib {

enum class ModuleState {
    Loaded,              // read, and the parser reported no problem
    LoadedWithProblems,  // read, part of it is in the tree, the parser reported problems
    NotLoaded,           // nothing of it is in the tree: the parser's problems say why
    NotUsed,             // a file later in the search order holds a module of the same name
    NotAModule,          // the file holds no MIB module (or cannot be read)
};

// "Loaded", "Loaded with problems", "Not loaded", "Not used", "Not a MIB module".
QString stateText(ModuleState state);

struct ModuleEntry {
    QString module;  // the module's name; empty when the file holds none
    QString file;    // the file's full path
    ModuleState state = ModuleState::Loaded;
    // Why it is not (fully) loaded, in one line naming the file and the line;
    // empty for a module loaded without a problem.
    QString reason;
    // What the parser said of the file, in the order said (at most
    // kMaxMessages; `moreMessages` counts the rest). Messages that say
    // nothing about the file are left out.
    QList<ParserMessage> messages;
    int moreMessages = 0;

    bool isProblem() const { return state != ModuleState::Loaded; }
};

inline constexpr int kMaxMessages = 50;

struct Catalog {
    QStringList folders;               // as searched, in their order
    std::vector<ModuleEntry> entries;  // by folder, then by file name
    bool complete = true;              // false when the load was cancelled

    int loadedCount() const;   // Loaded and LoadedWithProblems
    int problemCount() const;  // every entry that is not simply Loaded
    // "12 MIB modules loaded, 3 problems" ("..., no problems").
    QString summary() const;
    // The entries as text, one line each: module, state, reason and file
    // separated by tabs (a missing module name is "-").
    static QString entryLine(const ModuleEntry& entry);

    // The modules that a file imports and that no file of the folders holds
    // ("Cannot find module"), sorted by name, each once.
    QStringList missingImports() const;
    // Those of them that are standard modules (isStandardModule).
    QStringList missingStandardImports() const;
};

// Whether `module` is one of the IETF and IANA modules of net-snmp's own MIB
// set, or another standard module that modules commonly import. Debian's
// snmp package leaves most of them out (they come with snmp-mibs-downloader),
// while the net-snmp modules it ships import some of them; such a module is
// missing because it is not installed, not because a file is wrong.
bool isStandardModule(const QString& module);

// Progress of a load: `done` of `total` files handled.
using LoadProgress = std::function<void(int done, int total)>;

// MibTree::loadModules drops every MIB module that is loaded and loads the
// modules of every file of the folders it is given, which are searched in
// their order: when two files hold a module of the same name, the later one is
// used (net-snmp's rule), within a folder the later by name. Files whose names
// begin with "." or "#" or end in "#" or "~" are skipped, as net-snmp does.
// Messages of the parser go into the catalog, none to the terminal.

}  // namespace orv::mib
