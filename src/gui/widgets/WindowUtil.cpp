/*
 * Gathers independent helpers for fonts, dialog placement, captions, hints, the wait cursor and
 * error messages; the cursor helper works on Qt's application-wide stack of override cursors.
 */
#include "widgets/WindowUtil.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include "Strings.h"

namespace orv {

QFont windowFont() {
    QFont font = QApplication::font();
    // A size in pixels does not vary with the screen's dots per inch, as one in points would.
    font.setPixelSize(11);
    return font;
}

void centerOverOwner(QWidget* dialog, const QWidget* owner) {
    if (!dialog || !owner) {
        return;
    }
    const QRect o = owner->frameGeometry();
    const QRect d = dialog->frameGeometry();
    // With the owner at 100 and 800 wide, a dialog 301 wide goes to 100 + 499 / 2 = 349. With the
    // owner at 10 and 200 wide, one 300 wide would get -40, so it goes to 0.
    int left = o.left() + (o.width() - d.width()) / 2;
    int top = o.top() + (o.height() - d.height()) / 2;
    if (left < 0) {
        left = 0;
    }
    if (top < 0) {
        top = 0;
    }
    dialog->move(left, top);
}

// "&Agent:" becomes "Agent", and "A && B" becomes "A & B".
QString accessibleCaption(const QString& caption) {
    QString text;
    text.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // "&&" stands for one "&"; a single one marks the access key.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                text += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        text += caption[i];
    }
    // Trimmed before the test so that a blank after the colon does not hide it, and again at the
    // end for one before it: "Name : " ends as "Name".
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) {
        text.chop(1);
    }
    return text.trimmed();
}

// The name is taken once; if the label's text changes later, call this again.
void nameByLabel(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    control->setAccessibleName(accessibleCaption(label->text()));
}

QString shortHint(const QString& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

// "Run|Start the query" gives "Start the query" here and "Run" from shortHint().
QString longHint(const QString& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void setScreenCursor(ScreenCursor cursor) {
    if (cursor == ScreenCursor::Default) {
        // Override cursors form a stack, so the loop takes off all of them, whoever set them.
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
        return;
    }
    if (QApplication::overrideCursor()) {
        // Replaces the top entry instead of pushing another, so repeated calls do not make the
        // stack grow.
        QApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    } else {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
}

void showExceptionReport(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, str::appTitle(), str::exceptionReportText(text),
                    QMessageBox::Ok, parent);
    // Blocks in an event loop of its own until the box is closed.
    box.exec();
}

}  // namespace orv
