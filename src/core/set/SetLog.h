// The log of every Set: one line per binding appended to orvane-set.log in
// the user's XDG state folder ($XDG_STATE_HOME/orvane, else
// ~/.local/state/orvane): the time, the agent, the object, its value before,
// the value set and the outcome, separated by tabs. Only these texts go in;
// a community or passphrase is never handed to it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace orv {

struct SetLogLine {
    QDateTime time;
    QString agent;
    QString object;
    QString oldValue;
    QString newValue;
    QString outcome;  // "set", or why nothing was set
};

// The log file's path (its folder is made by appendSetLog).
QString setLogPath();

// The lines of one Set, appended; tabs and line ends inside a text become
// spaces so that each binding stays one line. False and `error` when the
// file cannot be written.
bool appendSetLog(const QList<SetLogLine>& lines, QString* error = nullptr);

}  // namespace orv
