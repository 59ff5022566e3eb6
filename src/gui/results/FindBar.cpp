/*
 * Lets the user type a search and reports it by signals; the searching itself is left to whoever
 * receives them. An edit or a change of case matching emits searchChanged, after which the
 * receiver reads text() and sensitivity(). Enter and Shift+Enter in the field ask for the next or
 * previous match, while the two arrow buttons trigger the actions given to the constructor. The
 * outcome comes back through setNotFound(), which shows it and tells screen readers.
 */
#include "results/FindBar.h"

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

    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("edtFind"));
    m_findEdit->setAccessibleName(QStringLiteral("Find"));
    m_findEdit->setStatusTip(QStringLiteral("The text to find in the results."));
    m_findEdit->setClearButtonEnabled(true);
    // Key events of the field pass through eventFilter() first, which is where Enter and Esc get
    // their meaning.
    m_findEdit->installEventFilter(this);

    m_findLabel = new QLabel(QStringLiteral("Find:"), this);
    m_findLabel->setObjectName(QStringLiteral("lblFind"));
    m_findLabel->setBuddy(m_findEdit);

    // The button follows its action: a click triggers it, and it is disabled while the action is.
    // With no focus policy, a click leaves the cursor in the field and Tab skips the button.
    auto newButton = [this](const char* name, QAction* command, const QString& accessible) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(command);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(accessible);
        return button;
    };
    m_previousButton = newButton("btnFindPrevious", findPrevious, QStringLiteral("Find previous"));
    m_previousButton->setArrowType(Qt::UpArrow);
    m_nextButton = newButton("btnFindNext", findNext, QStringLiteral("Find next"));
    m_nextButton->setArrowType(Qt::DownArrow);

    m_matchCaseBox = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCaseBox->setObjectName(QStringLiteral("chkMatchCase"));
    m_matchCaseBox->setStatusTip(QStringLiteral("Tells upper and lower case apart."));

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("lblFindStatus"));
    QPalette pal = m_statusLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    m_statusLabel->setPalette(pal);

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("btnFindClose"));
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setAccessibleName(QStringLiteral("Close find bar"));
    m_closeButton->setStatusTip(QStringLiteral("Closes the find bar."));

    layout->addWidget(m_findLabel);
    layout->addWidget(m_findEdit, 1);
    layout->addWidget(m_previousButton);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_matchCaseBox);
    layout->addWidget(m_statusLabel, 1);
    layout->addWidget(m_closeButton);
    // Keep this order the same as the list in tabChain(), which also leaves out the two arrow
    // buttons.
    setTabOrder(m_findEdit, m_matchCaseBox);
    setTabOrder(m_matchCaseBox, m_closeButton);

    connect(m_findEdit, &QLineEdit::textChanged, this, &FindBar::searchChanged);
    connect(m_matchCaseBox, &QCheckBox::toggled, this, &FindBar::searchChanged);
    connect(m_closeButton, &QToolButton::clicked, this, &FindBar::closeBar);
    hide();
}

QList<QWidget*> FindBar::tabChain() const {
    return {m_findEdit, m_matchCaseBox, m_closeButton};
}

QString FindBar::text() const {
    return m_findEdit->text();
}

Qt::CaseSensitivity FindBar::sensitivity() const {
    return m_matchCaseBox->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void FindBar::open() {
    show();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    // An earlier search text stays in the field but is selected, so typing replaces it and Enter
    // repeats it.
    m_findEdit->selectAll();
}

void FindBar::setNotFound(bool notFound) {
    // Only a change goes further. While someone types on through a text that is not found, each
    // repeated call ends here and the alert is not read out again.
    if (notFound == m_notFound) {
        return;
    }
    m_notFound = notFound;
    const QString text = notFound ? notFoundText() : QString();
    m_statusLabel->setText(text);
    // The focus stays in the field while the message appears in another label, so the field
    // carries the text as its description too.
    m_findEdit->setAccessibleDescription(text);
    QAccessibleEvent changed(m_findEdit, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    if (notFound) {
        // Read out at once, also while the user keeps typing.
        QAccessibleEvent alert(m_statusLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void FindBar::closeBar() {
    // Hidden first, so receivers of closed() already find the bar gone when they move the focus.
    hide();
    emit closed();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the field is the field's (the next match), not the window's
    // Detail command. Esc stays the window's while Stop is enabled.
    if (watched == m_findEdit && event->type() == QEvent::ShortcutOverride) {
        // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes
        // the key arrive as an ordinary KeyPress, which the second half of this filter handles;
        // otherwise a window shortcut on Enter would take it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    if (watched == m_findEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Tested as a bit, so Shift counts even when other modifiers are set, as the
                // keypad flag is for the keypad's Enter.
                if (key->modifiers() & Qt::ShiftModifier) {
                    emit previousRequested();
                } else {
                    emit nextRequested();
                }
                return true;
            // Reached only when no enabled shortcut has taken Esc, since its override is not
            // accepted above.
            case Qt::Key_Escape:
                closeBar();
                return true;
            default:
                break;
        }
    }
    // Other keys and events go on to the field, so normal editing is unaffected.
    return QWidget::eventFilter(watched, event);
}

}  // namespace orv
