/*
 * Builds a fixed-size box whose parts sit at pixel positions, without a layout. The constructor
 * creates the parts first and calls restoreSettings last, because that method draws into the icon
 * label. Every part is a child of the dialog and is deleted with it. Showing the box centres it
 * over its owner.
 */
#include "AboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

#include "Pictures.h"
#include "WindowUtil.h"

namespace orv {

namespace {

QLabel* newLabel(QWidget* parent, const char* name, const QString& text, const QPoint& at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->move(at);
    // A label is as large as its text.
    label->adjustSize();
    return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About Orvane"));
    setFont(windowFont());
    setFixedSize(353, 89);
    setSizeGripEnabled(false);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 28, 32, 32);
    ProgramIcon->setAttribute(Qt::WA_TranslucentBackground);

    Name = newLabel(this, "Name", QStringLiteral("Orvane"), QPoint(64, 9));
    // palette() gives a copy, so the colour takes effect only once it is set back. The other two
    // labels keep the theme's text colour.
    QPalette black = Name->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Name->setPalette(black);
    Version = newLabel(this, "Version", QStringLiteral("Version 1.1"), QPoint(64, 29));
    Copyright = newLabel(this, "Copyright", QStringLiteral("Copyright \u00A9 2026 Tessarow"),
                         QPoint(64, 48));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(268, 10, 75, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->setFocus();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // OK is the cancel button too: Esc presses it, as Enter does.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Going through click() leads to accept(), so Esc ends the dialog with Accepted rather than
    // with QDialog's usual Rejected.
    connect(esc, &QShortcut::activated, OKButton, &QPushButton::click);

    restoreSettings();
}

void AboutDialog::restoreSettings() {
    // Each box draws its own copy of the program icon, at the screen's pixel density.
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 the icon is drawn at 48 pixels; marked with that ratio it still takes 32
    // logical pixels and fits the label.
    QPixmap icon = drawProgramIcon(qRound(32 * ratio));
    icon.setDevicePixelRatio(ratio);
    ProgramIcon->setPixmap(icon);
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore, and must not move a box
    // the user has placed.
    if (!event->spontaneous()) {
        centerOverOwner(this, parentWidget());
    }
}

}  // namespace orv
