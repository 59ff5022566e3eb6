// The main window's status bar: either one simple text across the bar, or a
// row of panels. Its simple text doubles as the busy state of a query.
#pragma once

#include <QStatusBar>
#include <QString>
#include <QVector>

class QLabel;

namespace orv {

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool on);

    const QString& SimpleText() const { return simpleText_; }
    void SetSimpleText(const QString& text);

    // Whether the application hint is passed on to this bar.
    bool AutoHint() const { return autoHint_; }
    void SetAutoHint(bool on) { autoHint_ = on; }

    void ClearPanels();
    // Adds a panel without a bevel; the last panel spans the rest of the bar.
    void AddPanel(const QString& text);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;

    // What the bar shows right now (the simple text or the panels' texts).
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMode();

    QLabel* simple_;
    QVector<QLabel*> panels_;
    QString simpleText_;
    bool simplePanel_ = true;
    bool autoHint_ = true;
};

}  // namespace orv
