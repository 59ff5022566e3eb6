// A thin handle at the right end of a band: dragging it resizes the band's
// input box, a double click lets the band take the free width of its row.
#pragma once

#include <QWidget>

namespace orv {

class BandGrip : public QWidget {
    Q_OBJECT
public:
    BandGrip(QWidget* target, QWidget* parent);
    QSize sizeHint() const override { return QSize(6, 16); }

    static constexpr int kMinWidth = 40;
    static constexpr int kMaxWidth = 2000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setTargetWidth(int width);

    QWidget* m_target;
    int m_startX = 0;
    int m_startWidth = 0;
};

}  // namespace orv
