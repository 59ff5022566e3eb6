// What net-snmp's MIB parser says while it loads modules, read into parts:
// which file a message is about, at which line, and whether it is a problem
// of that file or a note. The parser hands its messages to the library's log
// handler as lines of text (see snmp::detail::ParserLog); their forms are
// net-snmp's own.
#pragma once

#include <QString>
#include <QStringList>

namespace orv::mib {

struct ParserMessage {
    enum class Kind {
        Problem,        // something in the file keeps objects from loading
        Note,           // worth knowing (a replaced module, two names for one OID)
        MissingModule,  // "Cannot find module (X)": an IMPORTS names a module not found
        MissingSymbol,  // "Did not find 'sym' in module X": an imported name not found
        Duplicate,      // "Module X was in A now is B": A is not used
        Noise,          // says nothing about the file (macros skipped, the search path,
                        // nodes of earlier loads that could not be placed)
    };

    Kind kind = Kind::Note;
    int priority = 0;  // syslog priority given by the library (LOG_ERR, LOG_WARNING, ...)
    QString text;      // the message without its place: one line, printable
    QString file;      // the file it names, empty when it names none
    QString module;    // the module it names ("Unlinked OID in X: ...")
    int line = 0;      // the line it names, 0 when none

    // Of MissingModule and MissingSymbol: the module and the symbol named.
    QString missingModule;
    QString missingSymbol;
    // Of Duplicate: the file that is used instead of `file`.
    QString usedFile;
    // Of "Unlinked OID" and "Undefined identifier": the name of the node that
    // was not defined when the module was read. A module read later may
    // define it, and the nodes below it are placed then.
    QString undefinedIdentifier;
};

// Reads one message of the parser. `raw` is the text as logged (it may end
// in a line feed, and hold any byte that a broken file put into a token).
ParserMessage readParserMessage(int priority, const QByteArray& raw);

// The text as one printable line: invalid UTF-8 and control characters are
// replaced, and it is cut at `maxChars` characters.
QString printableLine(const QByteArray& raw, int maxChars = 300);

}  // namespace orv::mib
