/*
 * Writes result rows as text lines through a FileWriter, applies the extension rule to a chosen
 * file name, and turns an errno into a message for the user. saveResults has no error handling of
 * its own: a ResultsFileError from the writer passes straight to its caller. fileNameWithExtension
 * holds the name rule, and resultsFileName only supplies the extension.
 */
#include "results/ResultsFile.h"

#include <QLocale>
#include <cerrno>

#include "results/FileWriter.h"

namespace orv {

ResultsFileError::ResultsFileError(const QString& text, int error)
    : std::runtime_error(text.toStdString()), m_text(text), m_error(error) {}

QString fileNameWithExtension(const QString& chosen, const QString& extension) {
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    int extensionStart = chosen.size();
    // A dot in a folder name starts no extension: "run.1/results" is kept whole and becomes
    // "run.1/results.orv".
    if (dot >= 0 && chosen.indexOf(QLatin1Char('/'), dot + 1) < 0) {
        extensionStart = dot;
    }
    if (QLocale().toLower(chosen.mid(extensionStart)) == extension) {
        return chosen;
    }
    return chosen.left(extensionStart) + extension;
}

QString resultsFileName(const QString& chosen) {
    return fileNameWithExtension(chosen, QStringLiteral(".orv"));
}

void saveResults(const QString& path, const std::vector<ResultRow>& rows) {
    static const QString separator = QStringLiteral(" = ");
    FileWriter file(path);
    for (const ResultRow& row : rows) {
        const QByteArray line =
            (row.oid + separator + row.name + separator + row.type + separator + row.value)
                .toUtf8() +
            "\r\n";
        file.write(line.constData(), static_cast<std::size_t>(line.size()));
    }
    // A regular target is replaced only here; when a write throws first, the writer's destructor
    // removes the temporary file.
    file.close();
}

QString ioErrorText(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("Invalid filename");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("File access denied");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Too many open files");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("Disk full");
        default:
            return QStringLiteral("I/O error %1").arg(err);
    }
}

}  // namespace orv
