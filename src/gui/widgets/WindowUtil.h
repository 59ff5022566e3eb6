// Small helpers shared by the windows.
#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace orv {

// The desktop's default sans font at 8 points, 11 pixels high.
QFont windowFont();

// Places a dialog centred over its owner: left = owner's left plus half the
// difference of the outer widths, top likewise, halves rounded toward zero;
// a negative left or top becomes 0.
void centerOverOwner(QWidget* dialog, const QWidget* owner);

// What a screen reader calls a control: its label's caption without the "&"
// of its access key, the closing ":" and the blanks around them.
QString accessibleCaption(const QString& caption);

// The short form of a command's hint (its tool tip): the text before the
// first "|", or all of it.
QString shortHint(const QString& hint);
// The long form (for the status line): the text after the first "|", or all of it.
QString longHint(const QString& hint);

// Ties a label to the control it names: the label's access key moves the
// focus there, and the control's accessible name is the label's caption.
void nameByLabel(QLabel* label, QWidget* control);

// Sets the application-wide cursor: the busy arrow or the default.
enum class ScreenCursor { Default, AppStart };
void setScreenCursor(ScreenCursor cursor);

// The application's default report of a failure: a message box with the
// text, the application title, an error icon and an OK button.
void showExceptionReport(QWidget* parent, const QString& text);

}  // namespace orv
