// Writing the result list to a results file, and the name rule for such files.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

#include "render/Render.h"

namespace orv {

// A results file that could not be created, written or closed. text() is the
// message for the user (ioErrorText of the error); error() the errno behind it.
class ResultsFileError : public std::runtime_error {
public:
    ResultsFileError(const QString& text, int error);

    const QString& text() const { return m_text; }
    int error() const { return m_error; }

private:
    QString m_text;
    int m_error;
};

// The name under which a results file chosen as `chosen` is written. The
// extension is the text from the last "." to the end, unless a "/" follows that
// dot (then there is none). Unless it is ".orv" in any letter case, it is
// removed and ".orv" appended: "results.txt" -> "results.orv",
// "results" -> "results.orv", "results.ORV" stays.
QString resultsFileName(const QString& chosen);

// The same rule for any extension (given in lower case, with its dot).
QString fileNameWithExtension(const QString& chosen, const QString& extension);

// Writes one line per row to `path`, in order: oid " = " name " = " type
// " = " value, then CR LF, as UTF-8 with nothing added. The file is replaced
// as a whole (see FileWriter): a new one is created, an existing one keeps its
// permissions, a symbolic link is written through. Throws ResultsFileError on
// the first failure; the rows after it are not written, the old file (or its
// absence) stays as it was and no temporary file is left.
void saveResults(const QString& path, const std::vector<ResultRow>& rows);

// The user's text for an errno of a failed file operation.
QString ioErrorText(int err);

}  // namespace orv
