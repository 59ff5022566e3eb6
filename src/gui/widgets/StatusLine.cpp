/*
 * Shows either one label across the bar or a row of panel labels. Both sets stay in the bar, and
 * updateMode() makes one visible and hides the other according to m_simplePanel. Changes of text,
 * panels or mode end in updateAccessibleText(), so a new method that alters what is shown must
 * lead there as well.
 */
#include "widgets/StatusLine.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOption>

namespace orv {

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent), m_simple(new QLabel(this)) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    setFixedHeight(19);
    setAccessibleName(QStringLiteral("Status"));
    m_simple->setContentsMargins(2, 0, 2, 0);
    addWidget(m_simple, 1);
}

void StatusLine::setSimplePanel(bool on) {
    if (m_simplePanel == on) {
        return;
    }
    m_simplePanel = on;
    updateMode();
}

// The text is stored and put in the label even while the panels are shown, ready for a switch
// back.
void StatusLine::setSimpleText(const QString& text) {
    if (m_simpleText == text) {
        return;
    }
    m_simpleText = text;
    m_simple->setText(text);
    updateAccessibleText();
}

void StatusLine::clearPanels() {
    for (QLabel* label : m_panels) {
        removeWidget(label);
        // removeWidget() takes the label out of the bar and hides it but does not delete it.
        delete label;
    }
    m_panels.clear();
    updateAccessibleText();
}

void StatusLine::addPanel(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setContentsMargins(2, 0, 2, 0);
    label->setFrameShape(QFrame::NoFrame);
    addWidget(label, 1);
    m_panels.push_back(label);
    // Hides the new panel again if the simple text is showing, and refreshes the description.
    updateMode();
}

// An index out of range gives a null string.
QString StatusLine::panelText(int index) const {
    if (index < 0 || index >= m_panels.size()) {
        return QString();
    }
    return m_panels[index]->text();
}

// Reads m_simplePanel, not the labels' visibility, so the answer also holds while the window is
// hidden. Panels "a" and "b" give "a|b".
QString StatusLine::shownText() const {
    if (m_simplePanel) {
        return m_simpleText;
    }
    QStringList texts;
    for (const QLabel* label : m_panels) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

void StatusLine::updateMode() {
    m_simple->setVisible(m_simplePanel);
    for (QLabel* label : m_panels) {
        label->setVisible(!m_simplePanel);
    }
    updateAccessibleText();
}

void StatusLine::updateAccessibleText() {
    // A screen reader reads the line as a whole: what it shows right now.
    const QString shown = shownText();
    // Setting an unchanged description could make a screen reader announce it again.
    if (accessibleDescription() != shown) {
        setAccessibleDescription(shown);
    }
}

// Replaces QStatusBar's own painting, which draws a frame around the items; the labels paint
// themselves.
void StatusLine::paintEvent(QPaintEvent*) {
    // A plain bar: no sunken frames around the texts.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
}

}  // namespace orv
