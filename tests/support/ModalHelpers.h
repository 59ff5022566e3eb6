// Helpers for tests that meet modal windows: message boxes of the program
// are caught and closed; other modal dialogs are handed to handlers.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

namespace orv::test {

// Gives `window` the keyboard and waits until it has it: the window is the
// application's active window and the focus widget, if any, lies inside it.
// Activation arrives as an event some time after a window is shown (also
// after activateWindow()), and QTest::qWaitForWindowActive() already
// succeeds for a dialog while its owner is still the active window; keys and
// the window's shortcuts need the real thing. False after `timeoutMs`.
inline bool giveKeyboard(QWidget* window, int timeoutMs = 10000) {
    auto hasKeyboard = [window] {
        const QWidget* focus = QApplication::focusWidget();
        return window->isVisible() && QApplication::activeWindow() == window &&
               (!focus || focus->window() == window);
    };
    if (hasKeyboard()) {
        return true;
    }
    window->activateWindow();
    return QTest::qWaitFor(hasKeyboard, timeoutMs);
}

// Puts the keyboard on `away`, then asks for `widget` as a screen reader or
// voice control does (its accessible interface's setFocusAction, AT-SPI's
// grabFocus): `widget` takes the keyboard and its state says so. A check
// that fails ends the test that called it here, so call it last.
inline void checkFocusWhenAsked(QWidget* widget, QWidget* away) {
    QVERIFY(widget);
    QVERIFY(away);
    away->setFocus();
    QTRY_VERIFY(away->hasFocus());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QVERIFY(iface->state().focusable);
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY2(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()),
             qPrintable(actions->actionNames().join(QLatin1Char(' '))));
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    QTRY_VERIFY(widget->hasFocus());
    QVERIFY(iface->state().focused);
}

// Closes every message box that appears and keeps what it said.
class MessageCatcher : public QObject {
public:
    struct Message {
        QString text;
        QString informative;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // The program's error boxes: caption "Orvane", error icon, one OK button.
        bool isErrorBox() const {
            return caption == QLatin1String("Orvane") && icon == QMessageBox::Critical &&
                   buttons == QMessageBox::Ok;
        }
    };

    // `whileOpen` runs while each box is still open, before it is closed.
    explicit MessageCatcher(std::function<void()> whileOpen = {})
        : m_whileOpen(std::move(whileOpen)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }

    QList<Message> messages;

    QStringList texts() const {
        QStringList out;
        for (const Message& m : messages) {
            out << m.text;
        }
        return out;
    }
    bool allAreErrorBoxes() const {
        for (const Message& m : messages) {
            if (!m.isErrorBox()) {
                return false;
            }
        }
        return true;
    }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && !m_handled.contains(box)) {
                m_handled.insert(box);
                messages.push_back({box->text(), box->informativeText(), box->windowTitle(),
                                    box->icon(), box->standardButtons()});
                if (m_whileOpen) {
                    m_whileOpen();
                }
                box->accept();
            }
        }
    }

    QTimer m_timer;
    QSet<QObject*> m_handled;
    std::function<void()> m_whileOpen;
};

// Hands each modal window that opens to the next handler, from inside that
// window's own event loop. With `closeAfterHandler`, a window that a handler
// leaves open is closed at once; otherwise the handler closes it itself
// (queued, so that a window opened by the closing is handed on too), and it
// is closed here only after a failed check, so that the test can end.
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    explicit ModalDriver(bool closeAfterHandler = true) : m_closeAfterHandler(closeAfterHandler) {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }
    void add(Handler handler) { m_handlers.push_back(std::move(handler)); }
    int seen() const { return m_seen; }
    int pending() const { return static_cast<int>(m_handlers.size()); }
    QStringList unexpected;

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("seenByTest").toBool()) {
            return;
        }
        w->setProperty("seenByTest", true);
        ++m_seen;
        QPointer<QWidget> guard(w);
        bool close = true;
        if (m_handlers.empty()) {
            unexpected << QString::fromLatin1(w->metaObject()->className());
        } else {
            Handler handler = std::move(m_handlers.front());
            m_handlers.pop_front();
            handler(w);
            close = m_closeAfterHandler || QTest::currentTestFailed();
        }
        if (close && guard && guard->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
                dialog->reject();
            }
        }
    }

    QTimer m_timer;
    std::deque<Handler> m_handlers;
    int m_seen = 0;
    bool m_closeAfterHandler;
};

// A handler for a file dialog: types `path` into its name box, as a user
// types it, and confirms it.
inline ModalDriver::Handler chooseFile(const QString& path) {
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, w->metaObject()->className());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

}  // namespace orv::test
