/*
 * Turns one line logged by net-snmp's MIB parser into a ParserMessage by testing it against a
 * fixed series of patterns. readParserMessage first passes the raw bytes through printableLine,
 * then matches the cleaned text; the first pattern that fits sets the kind and the fields it
 * captured. The order of the tests matters, since some specific forms also fit the general ones
 * further down. The patterns are the one thing shared between calls, and they stay unchanged once
 * built.
 */
#include "mib/ParserMessages.h"

#include <QRegularExpression>

#include <syslog.h>

namespace orv::mib {

// Trailing line ends go first, so that they do not show up as replacement characters. A line feed
// inside the text does become U+FFFD, which keeps the result on one line; fromUtf8 puts the same
// character where bytes are not valid UTF-8.
QString printableLine(const QByteArray& raw, int maxChars) {
    QByteArray bytes = raw;
    while (!bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r'))) {
        bytes.chop(1);
    }
    QString text = QString::fromUtf8(bytes);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control) {
            c = QChar(0xFFFD);
        }
    }
    // The ellipsis comes on top of the limit: with maxChars at 300, a longer text ends up 301
    // long, and one of exactly 300 stays whole.
    if (text.size() > maxChars) {
        text.truncate(maxChars);
        text += QChar(0x2026);
    }
    return text;
}

namespace {

// The forms of the parser's messages (net-snmp's parse.c), anchored at both ends.
struct Forms {
    QRegularExpression searchPath{QStringLiteral("^MIB search path: ")};
    QRegularExpression macro{
        QStringLiteral("^\\S+ MACRO \\(lines \\d+\\.\\.\\d+ parsed and ignored\\)\\.$")};
    QRegularExpression missingModule{
        QStringLiteral("^Cannot find module \\((.*)\\): At line (\\d+) in (.+)$")};
    QRegularExpression missingSymbol{
        QStringLiteral("^Did not find '(.*)' in module (\\S+) \\((.+)\\)$")};
    QRegularExpression duplicate{
        QStringLiteral("^Warning: Module (\\S+) was in (.+) now is (.+)$")};
    QRegularExpression unlinked{
        QStringLiteral("^Unlinked OID in ([^:]+): .* ::= \\{ (\\S+) \\d+ \\}$")};
    // The parser keeps the nodes it could not place across loads and names
    // them again at the end of every load, with the module numbers of the
    // load that read them; a node of this load was reported as "Unlinked OID"
    // when its module was read.
    QRegularExpression notAdopted{QStringLiteral("^Cannot adopt OID in ")};
    // The outer group encloses the inner one, so a single match yields both the message without
    // its place and the bare identifier.
    QRegularExpression undefined{
        QStringLiteral("^(Undefined identifier: (.*)) near line (\\d+) of (.+)$")};
    QRegularExpression atLine{QStringLiteral("^(.*): At line (\\d+) in (.+)$")};
    QRegularExpression failedFile{QStringLiteral("^Failed to parse MIB file (.+)$")};
    // The last group bars parentheses, so it takes the final pair alone: "a (b) (c/d)" splits into
    // "a (b)" and "c/d".
    QRegularExpression inParens{QStringLiteral("^(.*) \\(([^()]+)\\)$")};
};

const Forms& forms() {
    // Built on the first call and then reused, so the patterns are not constructed again for each
    // message.
    static const Forms f;
    return f;
}

}  // namespace

// Syslog numbers fall as severity rises (LOG_ERR is 3, LOG_WARNING is 4), so a message that fits
// no form becomes a Problem at LOG_ERR or worse and a Note from a warning down.
ParserMessage readParserMessage(int priority, const QByteArray& raw) {
    const Forms& f = forms();
    ParserMessage m;
    m.priority = priority;
    m.text = printableLine(raw);
    const QString whole = m.text;
    QRegularExpressionMatch match;

    if (f.searchPath.match(whole).hasMatch() || f.macro.match(whole).hasMatch() ||
        f.notAdopted.match(whole).hasMatch()) {
        m.kind = ParserMessage::Kind::Noise;
        return m;
    }
    // Must stay ahead of atLine, which fits this form too and would report a plain Problem without
    // the module's name.
    if ((match = f.missingModule.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::MissingModule;
        m.missingModule = match.captured(1);
        // A number too large for an int makes toInt return 0, the same value as for no line.
        m.line = match.captured(2).toInt();
        m.file = match.captured(3);
        m.text = QStringLiteral("Cannot find module (%1)").arg(m.missingModule);
        return m;
    }
    // Tested before inParens, which can fit this form as well. "Did not find 'ifIndex' in module
    // IF-MIB (/m/A.txt)" gives the symbol ifIndex, the missing module IF-MIB and the file
    // /m/A.txt.
    if ((match = f.missingSymbol.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::MissingSymbol;
        m.missingSymbol = match.captured(1);
        m.missingModule = match.captured(2);
        m.file = match.captured(3);
        m.text =
            QStringLiteral("Did not find '%1' in module %2").arg(m.missingSymbol, m.missingModule);
        return m;
    }
    if ((match = f.duplicate.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::Duplicate;
        m.module = match.captured(1);
        m.file = match.captured(2);
        m.usedFile = match.captured(3);
        return m;
    }
    // This form names a module but neither file nor line, so those keep their defaults. "Unlinked
    // OID in A-MIB: foo ::= { bar 3 }" gives the module A-MIB and the undefined identifier bar,
    // the parent, not foo.
    if ((match = f.unlinked.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::Problem;
        m.module = match.captured(1);
        m.undefinedIdentifier = match.captured(2);
        return m;
    }
    if ((match = f.undefined.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::Problem;
        m.text = match.captured(1);
        m.undefinedIdentifier = match.captured(2);
        m.line = match.captured(3).toInt();
        m.file = match.captured(4);
        return m;
    }
    if ((match = f.atLine.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::Problem;
        m.text = match.captured(1);
        m.line = match.captured(2).toInt();
        m.file = match.captured(3);
        return m;
    }
    if ((match = f.failedFile.match(whole)).hasMatch()) {
        m.kind = ParserMessage::Kind::Problem;
        m.file = match.captured(1);
        m.text = QStringLiteral("Failed to parse MIB file");
        return m;
    }
    // Anything else is a problem when logged as an error; a file it names in
    // parentheses at its end ("... (file)") is a candidate for its place.
    m.kind = priority <= LOG_ERR ? ParserMessage::Kind::Problem : ParserMessage::Kind::Note;
    // The slash tells a path from other words in parentheses: a message ending in "(3)" keeps its
    // text whole and names no file.
    if ((match = f.inParens.match(whole)).hasMatch() &&
        match.captured(2).contains(QLatin1Char('/'))) {
        m.text = match.captured(1);
        m.file = match.captured(2);
    }
    return m;
}

}  // namespace orv::mib
