/*
 * Turns the records of one Set into tab-separated text and appends it to the log file in a single
 * write. appendSetLog asks setLogPath for the path, makes the folder, opens the file and passes
 * the text fields through oneLine before joining them. Each step that fails returns false, with a
 * message in `error` if the caller gave one.
 */
#include "set/SetLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace orv {

namespace {

// Swaps one character for one space, so the length stays: "a\r\nb" gets two spaces between its
// letters.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

}  // namespace

QString setLogPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path counts as unset, or the log would depend on the working directory.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/orvane/orvane-set.log");
}

bool appendSetLog(const QList<SetLogLine>& lines, QString* error) {
    const QString path = setLogPath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error) {
            *error = QStringLiteral("Cannot make the folder of %1.").arg(path);
        }
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error) {
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    QByteArray text;
    for (const SetLogLine& line : lines) {
        const QStringList fields{line.time.toString(Qt::ISODateWithMs),
                                 oneLine(line.agent),
                                 oneLine(line.object),
                                 oneLine(line.oldValue),
                                 oneLine(line.newValue),
                                 oneLine(line.outcome)};
        text += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    // QFile buffers, so write can report the full size before the system has taken the text; flush
    // brings a late failure out here.
    if (file.write(text) != text.size() || !file.flush()) {
        if (error) {
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

}  // namespace orv
