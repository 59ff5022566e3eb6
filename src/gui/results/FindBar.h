// The find bar under the results: a text field, buttons for the previous and
// the next match (the Find Previous and Find Next commands), "Match case", a
// line that says when nothing matches, and a close button. Typing searches as
// the text changes; Enter goes to the next match, Shift+Enter to the previous
// one, and Esc closes the bar (unless a query is busy: Esc is Stop then).
#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace orv {

class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(QAction* findPrevious, QAction* findNext, QWidget* parent = nullptr);

    QString text() const;
    Qt::CaseSensitivity sensitivity() const;
    // Shows the bar and puts the keyboard into its field, its text selected.
    void open();
    // Shows, or clears, the line that says nothing matches. A screen reader
    // hears it as the field's description.
    void setNotFound(bool notFound);
    bool isNotFound() const { return m_notFound; }
    // The controls that Tab goes through, in order.
    QList<QWidget*> tabChain() const;

signals:
    // The text or the letter-case switch changed: search again from the current row.
    void searchChanged();
    void nextRequested();
    void previousRequested();
    // The bar was closed; the keyboard should go back to the results.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeBar();

    bool m_notFound = false;

    // The bar's parts; their object names are the layout's.
    QLabel* m_findLabel = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QCheckBox* m_matchCaseBox = nullptr;
    QLabel* m_statusLabel = nullptr;
    QToolButton* m_closeButton = nullptr;
};

}  // namespace orv
