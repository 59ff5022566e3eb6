/*
 * Builds a small fixed-size box of absolutely placed labels, an icon and one OK button. The
 * constructor makes the parts and then has restoreSettings() draw the icon, which needs its label
 * to exist; showEvent() places the box over its owner. Enter, Esc and a click on OK all end in the
 * button's clicked signal, which accepts the dialog.
 */
#include "dialogs/AboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

#include "widgets/Pictures.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// The label belongs to `parent`, which deletes it; `at` is its top left corner in the parent's
// coordinates.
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

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("ProgramIcon"));
    m_iconLabel->setGeometry(16, 28, 32, 32);
    m_iconLabel->setAttribute(Qt::WA_TranslucentBackground);

    m_nameLabel = newLabel(this, "Name", QStringLiteral("Orvane"), QPoint(64, 9));
    // The name is black whatever text colour the desktop's palette has.
    QPalette black = m_nameLabel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_nameLabel->setPalette(black);
    m_versionLabel = newLabel(this, "Version", QStringLiteral("Version 1.1"), QPoint(64, 29));
    m_copyrightLabel = newLabel(this, "Copyright", QStringLiteral("Copyright \u00A9 2026 Tessarow"),
                                QPoint(64, 48));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(268, 10, 75, 25);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    m_okButton->setFocus();
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    // OK is the cancel button too: Esc presses it, as Enter does.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut takes Esc before QDialog's own handling, which would reject the dialog instead
    // of accepting it.
    connect(esc, &QShortcut::activated, m_okButton, &QPushButton::click);

    restoreSettings();
}

void AboutDialog::restoreSettings() {
    // Each box draws its own copy of the program icon, at the screen's pixel density.
    const qreal ratio = devicePixelRatioF();
    // The picture is drawn in device pixels and then marked with the ratio: at 1.5 it is 48 pixels
    // wide and still fills the label's 32.
    QPixmap icon = drawProgramIcon(qRound(32 * ratio));
    icon.setDevicePixelRatio(ratio);
    m_iconLabel->setPixmap(icon);
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; the box
    // then stays where the user put it.
    if (!event->spontaneous()) {
        centerOverOwner(this, parentWidget());
    }
}

}  // namespace orv
