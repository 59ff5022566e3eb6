/*
 * Lets the user type a search text and turns the input into signals; the search itself happens
 * outside. A change of the text or of the case box emits searchChanged, Enter in the field asks
 * for the next or previous match, and the arrow buttons trigger the two actions passed in. The
 * outcome comes back through setNotFound. The bar starts hidden, open shows it, and closeBar hides
 * it and emits closed.
 */
#include "FindBar.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace orv {

namespace {

QString notFoundText() {
    return QStringLiteral("Not found");
}

}  // namespace

FindBar::FindBar(QAction* findPrevious, QAction* findNext, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FindBar"));
    setAccessibleName(QStringLiteral("Find bar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setAccessibleName(QStringLiteral("Find"));
    edtFind->setStatusTip(QStringLiteral("The text to find in the results."));
    edtFind->setClearButtonEnabled(true);
    // The filter lets the bar see the field's keys before the field does.
    edtFind->installEventFilter(this);

    lblFind = new QLabel(QStringLiteral("Find:"), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    lblFind->setBuddy(edtFind);

    // The default action gives a button its enabled state and its click. Without a focus policy
    // the button leaves the focus in the field, so the user can go on typing after a click.
    auto newButton = [this](const char* name, QAction* command, const QString& accessible) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(command);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(accessible);
        return button;
    };
    btnFindPrevious = newButton("btnFindPrevious", findPrevious, QStringLiteral("Find previous"));
    // The arrow takes the place of the action's icon on the button.
    btnFindPrevious->setArrowType(Qt::UpArrow);
    btnFindNext = newButton("btnFindNext", findNext, QStringLiteral("Find next"));
    btnFindNext->setArrowType(Qt::DownArrow);

    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    chkMatchCase->setStatusTip(QStringLiteral("Tells upper and lower case apart."));

    lblFindStatus = new QLabel(this);
    lblFindStatus->setObjectName(QStringLiteral("lblFindStatus"));
    QPalette pal = lblFindStatus->palette();
    pal.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    lblFindStatus->setPalette(pal);

    btnFindClose = new QToolButton(this);
    btnFindClose->setObjectName(QStringLiteral("btnFindClose"));
    btnFindClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnFindClose->setAutoRaise(true);
    btnFindClose->setToolTip(QStringLiteral("Close"));
    btnFindClose->setAccessibleName(QStringLiteral("Close find bar"));
    btnFindClose->setStatusTip(QStringLiteral("Closes the find bar."));

    layout->addWidget(lblFind);
    // The field and the status label have the same stretch factor and share the spare width; the
    // other parts keep their own size.
    layout->addWidget(edtFind, 1);
    layout->addWidget(btnFindPrevious);
    layout->addWidget(btnFindNext);
    layout->addWidget(chkMatchCase);
    layout->addWidget(lblFindStatus, 1);
    layout->addWidget(btnFindClose);
    // The arrow buttons are left out, since they take no focus.
    setTabOrder(edtFind, chkMatchCase);
    setTabOrder(chkMatchCase, btnFindClose);

    connect(edtFind, &QLineEdit::textChanged, this, &FindBar::searchChanged);
    connect(chkMatchCase, &QCheckBox::toggled, this, &FindBar::searchChanged);
    connect(btnFindClose, &QToolButton::clicked, this, &FindBar::closeBar);
    // Hidden explicitly, so that the bar does not appear together with its parent.
    hide();
}

QString FindBar::text() const {
    return edtFind->text();
}

Qt::CaseSensitivity FindBar::sensitivity() const {
    return chkMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void FindBar::open() {
    show();
    // On a bar already open this just brings the focus back. All text is selected, so typing
    // replaces the old search.
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
}

void FindBar::setNotFound(bool notFound) {
    // A repeated result changes nothing, so a screen reader hears the alert once when the text
    // stops matching and not at each further key.
    if (notFound == m_notFound) {
        return;
    }
    m_notFound = notFound;
    const QString text = notFound ? notFoundText() : QString();
    lblFindStatus->setText(text);
    // The field has the focus, so it carries the message as well; the event tells screen readers
    // that its description changed.
    edtFind->setAccessibleDescription(text);
    QAccessibleEvent changed(edtFind, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    if (notFound) {
        // Read out at once, also while the user keeps typing.
        QAccessibleEvent alert(lblFindStatus, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void FindBar::closeBar() {
    hide();
    // Sent after hiding, so a receiver finds the bar already out of the way.
    emit closed();
}

// A key can pass here twice: first as ShortcutOverride, where accepting it keeps it from being
// matched as a shortcut, then as KeyPress, where it is acted on.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the field is the field's (the next match), not the window's
    // Detail command. Esc stays the window's while Stop is enabled.
    if (watched == edtFind && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    if (watched == edtFind && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Only the Shift bit is tested, because Enter on the keypad carries a keypad
                // modifier that must not matter.
                if (key->modifiers() & Qt::ShiftModifier) {
                    emit previousRequested();
                } else {
                    emit nextRequested();
                }
                return true;
            // Esc gets here as a key press only when no enabled shortcut has taken it first.
            case Qt::Key_Escape:
                closeBar();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orv
