/*
 * Turns the display texts of a table model into tab-separated lines or CSV records, and searches
 * them for a text. rowsText, saveCsv and findRow read their cells through cellText, so what is
 * copied, exported and found is the same text. For CSV, csvRecord passes each field through
 * csvField, which first defuses formulas and then quotes, and saveCsv hands the finished records
 * to a FileWriter one at a time.
 */
#include "results/TableText.h"

#include <QAbstractItemModel>
#include <algorithm>

#include "results/FileWriter.h"
#include "results/ResultsFile.h"

namespace orv {

namespace {

QString cellText(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

// Whether the whole text is a decimal number: an optional sign, digits with
// at most one point among or before them, and an optional exponent.
bool isPlainNumber(const QString& text) {
    int i = 0;
    const int size = static_cast<int>(text.size());
    auto isDigit = [&](int at) { return at < size && text[at] >= u'0' && text[at] <= u'9'; };
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    // Set by a digit on either side of the point, so "5." and ".5" pass while "-" and "." do not.
    bool digits = false;
    while (isDigit(i)) {
        ++i;
        digits = true;
    }
    if (i < size && text[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            digits = true;
        }
    }
    if (!digits) {
        return false;
    }
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < size && (text[i] == u'+' || text[i] == u'-')) {
            ++i;
        }
        // An exponent needs at least one digit: "1e5" is a number, "1e" and "1e+" are not.
        if (!isDigit(i)) {
            return false;
        }
        while (isDigit(i)) {
            ++i;
        }
    }
    // Anything left over makes it no number: for "-5+A1" the scan stops at 2 of 5 characters, so
    // csvField still treats it as a formula.
    return i == size;
}

// Spreadsheets run a cell as a formula when its text starts with one of these
// (a tab or CR before the sign is skipped by some of them).
bool readsAsFormula(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    const bool formulaStart = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                              first == u'\t' || first == u'\r';
    return formulaStart && !isPlainNumber(text);
}

QString csvField(QString text) {
    // The apostrophe goes in before the quoting, so that it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    if (readsAsFormula(text)) {
        text.prepend(QLatin1Char('\''));
    }
    const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n');
    });
    if (!quote) {
        return text;
    }
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString rowsText(const QAbstractItemModel& model, const QList<int>& rows) {
    const int columns = model.columnCount();
    QString text;
    for (const int row : rows) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                text += QLatin1Char('\t');
            }
            text += cellText(model, row, c);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray csvRecord(const QStringList& fields) {
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += QLatin1Char(',');
        }
        line += csvField(fields[i]);
    }
    return line.toUtf8() + "\r\n";
}

QString csvFileName(const QString& chosen) {
    return fileNameWithExtension(chosen, QStringLiteral(".csv"));
}

void saveCsv(const QString& path, const QAbstractItemModel& model) {
    // Opened before the model is read, so a path that cannot be written fails at once.
    FileWriter file(path);
    const int columns = model.columnCount();
    QStringList fields;
    fields.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        fields << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QByteArray record = csvRecord(fields);
    file.write(record.constData(), static_cast<std::size_t>(record.size()));
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        fields.clear();
        for (int c = 0; c < columns; ++c) {
            fields << cellText(model, r, c);
        }
        record = csvRecord(fields);
        file.write(record.constData(), static_cast<std::size_t>(record.size()));
    }
    file.close();
}

int findRow(const QAbstractItemModel& model, const QString& text, int start,
            FindDirection direction, Qt::CaseSensitivity sensitivity) {
    const int rows = model.rowCount();
    // Every string contains the empty one, so without this check an empty search text would match
    // the first cell looked at.
    if (text.isEmpty() || rows == 0) {
        return -1;
    }
    const bool forward = direction == FindDirection::Forward;
    if (start < 0 || start >= rows) {
        start = forward ? 0 : rows - 1;
    }
    const int columns = model.columnCount();
    for (int n = 0; n < rows; ++n) {
        // Each row is visited once. With 5 rows, forward from 3 gives 3, 4, 0, 1, 2 and backward
        // from 1 gives 1, 0, 4, 3, 2. Adding rows keeps the left side of % from going negative,
        // which would give a negative row.
        const int row = forward ? (start + n) % rows : (start - n + rows) % rows;
        for (int c = 0; c < columns; ++c) {
            if (cellText(model, row, c).contains(text, sensitivity)) {
                return row;
            }
        }
    }
    return -1;
}

}  // namespace orv
