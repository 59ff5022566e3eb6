// Tests whose threads run in a fresh process of the same test program (so
// that ThreadSanitizer watches them from the start): the child is the test
// program again, told by a variable of its environment what to do.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace orv::test {

// Starts this test program again in `child`, with `variable` set to
// `value` in its environment and its standard error merged into its output.
// False when it could not be started (the reason in child.errorString()).
bool startSelf(QProcess& child, const char* variable, const QString& value);

// Waits at most `timeoutMs` (-1: for ever) for `child` to end, and whether it
// ended with exit code 0. When not, its whole output (`earlier`, what was
// read of it before, and the rest) is written to standard error in full, as
// a ThreadSanitizer report is longer than a test message may be, and `why`
// says how it ended.
bool endedCleanly(QProcess& child, int timeoutMs, QString* why, const QByteArray& earlier = {});

}  // namespace orv::test
