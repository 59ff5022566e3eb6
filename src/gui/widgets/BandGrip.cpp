/*
 * Turns mouse input on a narrow strip into a new fixed width for a target widget. A press stores
 * the pointer position and the target's width, and later moves work from that pair. A double click
 * adds the unused width of the row instead. Both ways end in setTargetWidth(), which keeps the
 * limits.
 */
#include "widgets/BandGrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

namespace orv {

BandGrip::BandGrip(QWidget* target, QWidget* parent) : QWidget(parent), m_target(target) {
    setCursor(Qt::SizeHorCursor);
    setFixedWidth(6);
    setFocusPolicy(Qt::NoFocus);
}

void BandGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const int x = width() / 2;
    // Leaves three pixels free at both ends: with a height of 16 the line runs from 3 to 12.
    p.drawLine(x, 3, x, height() - 4);
}

void BandGrip::mousePressEvent(QMouseEvent* event) {
    // Global coordinates, because the grip itself shifts as the target grows.
    m_startX = event->globalPosition().toPoint().x();
    m_startWidth = m_target->width();
}

void BandGrip::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // Measured from the press, not from the last move, so limits hit on the way add no drift:
        // width 200, pressed at 500, now at 530 gives 230.
        setTargetWidth(m_startWidth + event->globalPosition().toPoint().x() - m_startX);
    }
}

void BandGrip::mouseDoubleClickEvent(QMouseEvent*) {
    // Take the free width to the right of the last band of this row.
    QWidget* band = parentWidget();
    QWidget* window = band ? band->window() : nullptr;
    if (!band || !window) {
        return;
    }
    int rightmost = 0;
    for (QToolBar* other : window->findChildren<QToolBar*>()) {
        if (other->isVisible() && other->geometry().top() == band->geometry().top()) {
            rightmost = qMax(rightmost, other->geometry().right());
        }
    }
    // right() is the last pixel inside the band, hence the 1: a window 1000 wide with its last
    // band ending at 799 has 200 free.
    const int free = window->width() - 1 - rightmost;
    if (free > 0) {
        setTargetWidth(m_target->width() + free);
    }
}

void BandGrip::setTargetWidth(int width) {
    m_target->setFixedWidth(qBound(kMinWidth, width, kMaxWidth));
}

}  // namespace orv
