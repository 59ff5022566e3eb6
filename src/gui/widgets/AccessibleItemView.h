// What a screen reader meets of the tables and trees (QTableView, QTreeView
// and their subclasses): Qt's own interface, with its rows, cells and
// headers, plus the action that gives the view the keyboard when a screen
// reader or voice control asks for it (setFocusAction, AT-SPI's grabFocus),
// which Qt's interface of an item view lacks.
//
// Qt makes its interface of a view only through QAccessible's factories, and
// caches it under the view. The factory here asks for it once (so Qt makes
// and caches it), then hands Qt this interface for the view instead, which
// takes Qt's own over: everything but the action is Qt's, and Qt's goes with
// this one when the view is destroyed.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>

class QAbstractItemView;

namespace orv {

class AccessibleItemView : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // `inner`: Qt's own interface of the view, cached by Qt.
    explicit AccessibleItemView(QAccessibleInterface* inner);
    ~AccessibleItemView() override;
    AccessibleItemView(const AccessibleItemView&) = delete;
    AccessibleItemView& operator=(const AccessibleItemView&) = delete;

    // Installs the factory (once).
    static void install();

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QAbstractItemView* view() const;

    QAccessibleInterface* m_inner;
    QAccessible::Id m_innerId;
};

}  // namespace orv
