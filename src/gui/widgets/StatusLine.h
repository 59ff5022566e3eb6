// The main window's status bar: either one simple text across the bar, or a
// row of panels. Its simple text doubles as the busy state of a query.
#pragma once

#include <QStatusBar>
#include <QString>
#include <QVector>

class QLabel;

namespace orv {

class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    bool simplePanel() const { return m_simplePanel; }
    void setSimplePanel(bool on);

    const QString& simpleText() const { return m_simpleText; }
    void setSimpleText(const QString& text);

    // Whether the application hint is passed on to this bar.
    bool autoHint() const { return m_autoHint; }
    void setAutoHint(bool on) { m_autoHint = on; }

    void clearPanels();
    // Adds a panel without a bevel; the last panel spans the rest of the bar.
    void addPanel(const QString& text);
    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int index) const;

    // What the bar shows right now (the simple text or the panels' texts).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMode();
    void updateAccessibleText();

    QLabel* m_simple;
    QVector<QLabel*> m_panels;
    QString m_simpleText;
    bool m_simplePanel = true;
    bool m_autoHint = true;
};

}  // namespace orv
