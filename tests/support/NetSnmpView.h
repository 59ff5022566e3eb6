// net-snmp's own view of a set of MIB folders, for comparing the program's
// tree with it: snmptranslate run with MIBDIRS set to the folders and every
// module loaded (MIBS=ALL).
#pragma once

#include <QString>
#include <QStringList>

namespace orv::test {

// Every node below the roots that snmptranslate knows for `folders`, as
// "numeric OID without a leading dot, a blank, label" ("1.3.6.1.2.1.1
// system"), sorted. A few OIDs have two nodes of different names ("0.0"
// zeroDotZero and nullSpecific): each is listed. False and `error` set when
// snmptranslate cannot be run or fails.
bool netSnmpNodes(const QStringList& folders, QStringList& out, QString* error);

// A line of netSnmpNodes made comparable: a node without a name of its own
// is called "anonymous#N" by the parser, N counted over every load of the
// process, so only "anonymous#" is kept of it.
QString comparableNode(const QString& line);

}  // namespace orv::test
