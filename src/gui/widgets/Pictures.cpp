/*
 * Paints small pictures in code, so no image files are needed for them. drawPicture() prepares a
 * transparent 16 x 16 pixmap with a smoothing painter and hands the painter to one Draw function,
 * which works in pixel coordinates. drawProgramIcon() paints on a 32 x 32 grid scaled to the
 * wanted size, and programIcon() collects several such sizes in one icon.
 */
#include "widgets/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace orv {

namespace {

void DrawCube(QPainter& p) {
    // An isometric grey cube: top, left and right faces in three shades.
    const QPointF top[] = {{8, 1.5}, {14.5, 4.5}, {8, 7.5}, {1.5, 4.5}};
    // The three faces share the corner (8, 7.5) and repeat each other's edge points, so their
    // outlines fall on the same lines. A corner that is moved must be moved in each face that has
    // it.
    const QPointF left[] = {{1.5, 4.5}, {8, 7.5}, {8, 14.5}, {1.5, 11.5}};
    const QPointF right[] = {{8, 7.5}, {14.5, 4.5}, {14.5, 11.5}, {8, 14.5}};
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(220, 220, 220));
    p.drawPolygon(top, 4);
    p.setBrush(QColor(160, 160, 160));
    p.drawPolygon(left, 4);
    p.setBrush(QColor(120, 120, 120));
    p.drawPolygon(right, 4);
}

void DrawRun(QPainter& p) {
    const QPointF tri[] = {{4, 2}, {14, 8}, {4, 14}};
    // The gradient runs straight down from 2 to 14, the height of the triangle.
    QLinearGradient g(4, 2, 4, 14);
    g.setColorAt(0, QColor(90, 210, 90));
    g.setColorAt(1, QColor(20, 140, 20));
    p.setPen(QPen(QColor(10, 90, 10), 1));
    p.setBrush(g);
    p.drawPolygon(tri, 3);
}

void DrawStop(QPainter& p) {
    // Centred up and to the left of the circle's middle (8, 8), which gives a highlight there. The
    // farthest rim point is about 8.6 away, so the radius of 9 reaches past it.
    QRadialGradient g(6.5, 6.5, 9);
    g.setColorAt(0, QColor(250, 90, 80));
    g.setColorAt(1, QColor(190, 20, 20));
    p.setPen(QPen(QColor(120, 10, 10), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

void DrawEraser(QPainter& p) {
    // A yellow eraser lying on a slant, its working end darker.
    p.translate(8, 8);
    // The order matters: with the origin moved to the middle first, the turn is about the
    // picture's centre, where the body is centred too. The painter is not set back, so nothing
    // else should be drawn with it afterwards.
    p.rotate(-35);
    const QRectF body(-7, -3.5, 14, 7);
    p.setPen(QPen(QColor(120, 100, 20), 1));
    p.setBrush(QColor(250, 215, 60));
    p.drawRoundedRect(body, 1.5, 1.5);
    p.setBrush(QColor(235, 150, 40));
    // Covers the left 4.5 units of the body, so it has to be drawn after it.
    p.drawRoundedRect(QRectF(-7, -3.5, 4.5, 7), 1.5, 1.5);
}

}  // namespace

QPixmap drawPicture(Picture which) {
    QPixmap pm(16, 16);
    // A new pixmap's pixels are undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
        case Picture::Cube:
            DrawCube(p);
            break;
        case Picture::Run:
            DrawRun(p);
            break;
        case Picture::Stop:
            DrawStop(p);
            break;
        case Picture::Eraser:
            DrawEraser(p);
            break;
    }
    return pm;
}

QPixmap drawProgramIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor is a floating-point number on purpose: size 16 gives a scale of 0.5, where whole
    // numbers would give 0. Pen widths scale along.
    p.scale(size / 32.0, size / 32.0);
    // A blue tile with a small tree of nodes: an agent and its objects.
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(70, 130, 220));
    g.setColorAt(1, QColor(20, 60, 150));
    p.setPen(QPen(QColor(15, 40, 100), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    p.setPen(QPen(Qt::white, 1.6));
    // The links come before the nodes, which then cover their ends: a link stops at y 22, inside a
    // circle reaching from 20 to 26.
    p.drawLine(QPointF(16, 9), QPointF(8, 22));
    p.drawLine(QPointF(16, 9), QPointF(16, 22));
    p.drawLine(QPointF(16, 9), QPointF(24, 22));
    p.setPen(QPen(QColor(15, 40, 100), 1));
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(16, 9), 4, 4);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 23), 3, 3);
    p.drawEllipse(QPointF(16, 23), 3, 3);
    p.drawEllipse(QPointF(24, 23), 3, 3);
    return pm;
}

QIcon programIcon() {
    QIcon icon;
    // Draws the icon anew for each size, so that small ones are not shrunken copies of a large
    // one.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(drawProgramIcon(size));
    }
    return icon;
}

}  // namespace orv
