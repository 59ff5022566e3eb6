/*
 * Puts a thin layer over Qt's accessible interface of a table or tree, adding an action that moves
 * the keyboard focus to the view. Once install() has run, Qt asks makeInterface for a view's
 * interface; that function fetches Qt's own through a nested query and wraps it. The wrapper
 * passes questions about children, text, geometry and state on to m_inner, and answers itself for
 * the action interface. g_askingQt ties the outer query to the nested one and is raised just for
 * the length of the latter.
 */
#include "widgets/AccessibleItemView.h"

#include <QTableView>
#include <QTreeView>

namespace orv {

namespace {

// Set while the factory asks Qt for its own interface of a view.
bool g_askingQt = false;

// Asked class by class from the most derived one, before Qt's own factory.
QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    // The nested query below comes back to this factory for the same view. Returning null lets Qt
    // go on to its own factory; without the flag the two would call each other without end.
    if (g_askingQt || (!qobject_cast<QTableView*>(object) && !qobject_cast<QTreeView*>(object))) {
        return nullptr;
    }
    g_askingQt = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    g_askingQt = false;
    // The wrapper uses its inner interface unchecked, so a null one must not be wrapped.
    return inner ? new AccessibleItemView(inner) : nullptr;
}

}  // namespace

// Keeps the ID beside the pointer because Qt's cache is cleared by ID.
AccessibleItemView::AccessibleItemView(QAccessibleInterface* inner)
    : m_inner(inner), m_innerId(QAccessible::uniqueId(inner)) {}

// A plain delete of m_inner would leave a dangling entry in the cache; deleting by ID removes the
// entry and the object together.
AccessibleItemView::~AccessibleItemView() {
    // Qt's interface is still in Qt's cache, under an ID of its own.
    QAccessible::deleteAccessibleInterface(m_innerId);
}

void AccessibleItemView::install() {
    // A static local is initialised on the first call, so further calls do not add the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

// Null when the inner interface has no object or one that is not an item view; the action methods
// test for it.
QAbstractItemView* AccessibleItemView::view() const {
    return qobject_cast<QAbstractItemView*>(m_inner->object());
}

bool AccessibleItemView::isValid() const {
    return m_inner->isValid();
}

QObject* AccessibleItemView::object() const {
    return m_inner->object();
}

QWindow* AccessibleItemView::window() const {
    return m_inner->window();
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> AccessibleItemView::relations(
    QAccessible::Relation match) const {
    return m_inner->relations(match);
}

QAccessibleInterface* AccessibleItemView::focusChild() const {
    return m_inner->focusChild();
}

QAccessibleInterface* AccessibleItemView::childAt(int x, int y) const {
    return m_inner->childAt(x, y);
}

QAccessibleInterface* AccessibleItemView::parent() const {
    return m_inner->parent();
}

QAccessibleInterface* AccessibleItemView::child(int index) const {
    return m_inner->child(index);
}

int AccessibleItemView::childCount() const {
    return m_inner->childCount();
}

int AccessibleItemView::indexOfChild(const QAccessibleInterface* child) const {
    return m_inner->indexOfChild(child);
}

QString AccessibleItemView::text(QAccessible::Text t) const {
    return m_inner->text(t);
}

void AccessibleItemView::setText(QAccessible::Text t, const QString& text) {
    m_inner->setText(t, text);
}

QRect AccessibleItemView::rect() const {
    return m_inner->rect();
}

QAccessible::Role AccessibleItemView::role() const {
    return m_inner->role();
}

QAccessible::State AccessibleItemView::state() const {
    return m_inner->state();
}

void* AccessibleItemView::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        // The class has two bases, and the caller turns the void pointer back into the action
        // interface. The cast picks that base's address; a bare `this` would point at the other
        // one.
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return m_inner->interface_cast(type);
}

// As QAccessibleWidget offers it: for an enabled view that takes focus.
QStringList AccessibleItemView::actionNames() const {
    const QAbstractItemView* v = view();
    if (v && v->isEnabled() && v->focusPolicy() != Qt::NoFocus) {
        return {setFocusAction()};
    }
    return {};
}

// Repeats the conditions of actionNames(), since the view may have been disabled after the names
// were read. Other action names are ignored.
void AccessibleItemView::doAction(const QString& actionName) {
    QAbstractItemView* v = view();
    if (actionName == setFocusAction() && v && v->isEnabled() && v->focusPolicy() != Qt::NoFocus) {
        v->setFocus(Qt::OtherFocusReason);
    }
}

QStringList AccessibleItemView::keyBindingsForAction(const QString&) const {
    return {};
}

}  // namespace orv
