// The MIB tree of the process: the MIB modules that net-snmp's parser has
// read, which the library keeps in global state. MibTree is the one way to
// it: OID text to OID and OID to MIB name, the conceptual tables, what the MIB
// says of an object, the nodes of the tree for a browser, and loading
// modules. Each of them runs under the tree's one lock, and nothing of
// net-snmp's tree leaves it: what it hands out are plain values.
//
// Loads are announced before they start (expectLoad, on the UI thread, when
// a load is asked for) and end with loadDone: from the announcement on, every
// reader that waits (`wait` true) waits until the loads have ended, so that a
// query started after a change of folders names its rows from the new
// modules. A reader that does not wait (the UI thread, which asks for loads)
// is told Loading instead.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "mib/MibCatalog.h"
#include "mib/MibInfo.h"
#include "mib/MibTable.h"
#include "mib/ValueSyntax.h"
#include "snmp/Oid.h"

namespace orv::mib {

// What a node of the MIB tree is.
enum class NodeKind {
    Group,         // an OBJECT IDENTIFIER or MODULE-IDENTITY that holds others ("system")
    Scalar,        // an OBJECT-TYPE outside a table ("sysDescr")
    Table,         // an OBJECT-TYPE whose child is a conceptual row ("ifTable")
    Row,           // a conceptual row: an entry with INDEX or AUGMENTS ("ifEntry")
    Column,        // an OBJECT-TYPE of a conceptual row ("ifDescr")
    Notification,  // a NOTIFICATION-TYPE or TRAP-TYPE ("linkDown")
    Other,         // conformance statements, OBJECT-IDENTITY values, ...
};

// A node of the MIB tree, copied out of it.
struct MibNode {
    snmp::Oid oid;
    QString label;   // "ifTable"
    QString module;  // "IF-MIB"; empty for the roots, which no module defines
    NodeKind kind = NodeKind::Other;
    // The texts as ObjectInfo has them (see MibInfo.h); empty when the MIB
    // gives none.
    QString syntax;  // "INTEGER { up(1), down(2) }", "DisplayString: OCTET STRING (SIZE (0..255))"
    QString displayHint;
    QString units;
    QString access;
    QString status;
    // Of a row: its INDEX objects, outermost first; for an entry that
    // AUGMENTS another one, those of the augmented entry.
    QStringList indexes;
    QString description;
    bool hasChildren = false;
};

class MibTree {
public:
    // Sets the SNMP library up (snmp::setUp). There is one MIB tree in the
    // process, so there is at most one MibTree at a time: making a second one
    // while the first exists is a programming error and stops the program.
    MibTree();
    ~MibTree();
    MibTree(const MibTree&) = delete;
    MibTree& operator=(const MibTree&) = delete;

    // OID text to OID, as net-snmp's parser reads it: numeric with or without
    // the leading dot, or a MIB name ("IF-MIB::ifDescr.3", "sysDescr.0").
    // False and an empty OID when the text is no valid OID. Waits for
    // announced loads.
    bool toOid(const std::string& text, snmp::Oid& out) const;

    // The MIB name of an OID ("SNMPv2-MIB::sysDescr.0"). False and an empty
    // text when no name can be made. Waits for announced loads.
    bool nameOf(const snmp::Oid& id, std::string& out) const;
    // The same for a caller that must not wait (the UI thread): without
    // `wait`, Loading while a load has been announced; else Known, or
    // Unknown where the calls above return false.
    Lookup toOid(const std::string& text, snmp::Oid& out, bool wait) const;
    Lookup nameOf(const snmp::Oid& id, std::string& out, bool wait) const;

    // The conceptual table an instance lies in (see MibTable.h). Both wait
    // for announced loads.
    bool findTable(const snmp::Oid& instance, MibTable& table) const;
    bool guessTable(const snmp::Oid& instance, MibTable& table) const;

    // What the MIB says of the object `id`, and of its value when `value` is
    // given (see MibInfo.h). With `wait` it waits for announced loads;
    // without, it answers Loading while one is under way.
    ObjectInfo describeObject(const snmp::Oid& id, const snmp::Value* value, bool wait) const;

    // The node whose OID is `id`, exactly: Known and `out` filled; Unknown
    // when the tree has no such node; Loading as describeObject.
    Lookup node(const snmp::Oid& id, MibNode& out, bool wait) const;
    // The children of the node `id` (of an empty OID: the roots of the tree)
    // in numeric order: Known and `out` filled (maybe with none); Unknown
    // when the tree has no such node; Loading as describeObject.
    Lookup children(const snmp::Oid& id, std::vector<MibNode>& out, bool wait) const;

    // What the MIB says of the values of the object that `instance` (or the
    // object itself) belongs to, for a Set: Known and `out` filled for an
    // OBJECT-TYPE; Unknown otherwise; Loading as describeObject.
    Lookup valueSyntax(const snmp::Oid& instance, ValueSyntax& out, bool wait) const;
    // A value to set `instance` to, read from `text` as net-snmp's own
    // tools read it: `form` is their type letter (i INTEGER, u Unsigned32
    // or Gauge32, c Counter32, C Counter64, t TimeTicks, a IpAddress,
    // o OBJECT IDENTIFIER, s text, x hex bytes, d decimal bytes, b BITS by
    // name or number, or = for the type the MIB gives). An enumeration's
    // label, a DISPLAY-HINT form of a string (a MAC address "0:1:2:a:b:c")
    // and BITS names are taken as the MIB has them, and the value is checked
    // against the MIB's enumeration, range or size. False, and `reason` in
    // words, when the text is no such value. Waits for announced loads, or
    // without `wait` says that modules are being loaded.
    bool parseValue(const snmp::Oid& instance, char form, const std::string& text, snmp::Value& out,
                    std::string& reason, bool wait = true) const;

    // Drops every MIB module that is loaded and loads the modules of every
    // file of `folders` (see the details in MibCatalog.h), holding the tree's
    // lock for the whole load. It does not wait for announced loads: it is
    // one of them. `cancel` (may be null) is looked at between files.
    Catalog loadModules(const QStringList& folders, const LoadProgress& progress = {},
                        const std::atomic<bool>* cancel = nullptr);
    // The catalog of the last load that ran to its end (empty before the first).
    Catalog lastCatalog() const;

    // Announces a load: readers that wait do so from now on until as many
    // loads have called loadDone. Called on the thread that asks for loads.
    void expectLoad();
    void loadDone();
    bool isLoadExpected() const;

private:
    // The tree's lock for a reader: with `wait`, taken once every announced
    // load has ended; without, not owned while a load has been announced.
    std::unique_lock<std::mutex> lockForReading(bool wait) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_loadFinished;
    std::atomic<int> m_expectedLoads{0};

    mutable std::mutex m_lastMutex;
    Catalog m_last;
};

}  // namespace orv::mib
