/*
 * A status bar that shows either one simple text or a row of panels. Both sets of labels stay in
 * the bar, and a mode flag decides which is visible, so texts can change while hidden.
 */
#include "StatusLine.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOption>

namespace orv {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), simple_(new QLabel(this)) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    setFixedHeight(19);
    simple_->setContentsMargins(2, 0, 2, 0);
    addWidget(simple_, 1);
}

void TStatusBar::SetSimplePanel(bool on) {
    if (simplePanel_ == on) {
        return;
    }
    simplePanel_ = on;
    UpdateMode();
}

void TStatusBar::SetSimpleText(const QString& text) {
    if (simpleText_ == text) {
        return;
    }
    simpleText_ = text;
    simple_->setText(text);
}

void TStatusBar::ClearPanels() {
    for (QLabel* label : panels_) {
        // Taken out of the bar's layout before the label is deleted.
        removeWidget(label);
        delete label;
    }
    panels_.clear();
}

void TStatusBar::AddPanel(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setContentsMargins(2, 0, 2, 0);
    label->setFrameShape(QFrame::NoFrame);
    addWidget(label, 1);
    panels_.push_back(label);
    // Applies the current mode to the new label, which must stay hidden while the simple text is
    // shown.
    UpdateMode();
}

QString TStatusBar::PanelText(int index) const {
    if (index < 0 || index >= panels_.size()) {
        return QString();
    }
    return panels_[index]->text();
}

// Follows the mode flag, not widget visibility. Panels "a" and "b" give "a|b".
QString TStatusBar::ShownText() const {
    if (simplePanel_) {
        return simpleText_;
    }
    QStringList texts;
    for (const QLabel* label : panels_) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

void TStatusBar::UpdateMode() {
    simple_->setVisible(simplePanel_);
    for (QLabel* label : panels_) {
        label->setVisible(!simplePanel_);
    }
}

// Draws only the style's panel background; the labels paint themselves as child widgets.
void TStatusBar::paintEvent(QPaintEvent*) {
    // A plain bar: no sunken frames around the texts.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
}

}  // namespace orv
