// The one fixture of the GUI tests: an isolated settings folder, the
// application set up once, a main window created, shown and active, and
// helpers that reach its parts by object name, run commands as a user would
// and run a whole query.
//
//     GuiFixture gui;                        // a member of the test class
//     void initTestCase() { QVERIFY(gui.setUp()); }
//     void init()         { QVERIFY(gui.openWindow()); }
//     void cleanup()      { gui.closeWindow(); }
//     ...
//     QVERIFY(gui.triggerAction("actWalk"));
//     const auto outcome = gui.runQuery(agent->address(), "public", ".1.3.6.1.2.1.1");
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "ModalHelpers.h"
#include "render/Render.h"

class QAction;

namespace orv {
class MainWindow;
class ResultModel;
class ResultView;
class StatusLine;
}  // namespace orv

namespace orv::test {

class GuiFixture {
public:
    GuiFixture() = default;
    ~GuiFixture();
    GuiFixture(const GuiFixture&) = delete;
    GuiFixture& operator=(const GuiFixture&) = delete;

    // Once per test program: XDG_CONFIG_HOME points to a folder of its own and
    // the application is set up. False when the folder cannot be made.
    bool setUp();
    // The settings file of this test program's folder.
    QString storePath() const;

    // A new main window from a first start (no settings file, unless
    // `keepStore`), shown, active and holding the keyboard. False on failure.
    bool openWindow(bool keepStore = false);
    void closeWindow();
    MainWindow* window() const { return m_window.get(); }

    // Parts of the window by object name; null (and a warning) when missing.
    template <class T>
    T* child(const char* objectName) const {
        T* found = qobject_cast<T*>(findObject(objectName, T::staticMetaObject));
        if (!found) {
            qWarning("no %s named '%s'", T::staticMetaObject.className(), objectName);
        }
        return found;
    }
    QAction* action(const char* objectName) const;
    QComboBox* box(const char* objectName) const { return child<QComboBox>(objectName); }
    ResultView* list() const;
    ResultModel* results() const;
    StatusLine* statusLine() const;

    // Runs a command as a user would: its state brought up to date first; it
    // must be enabled. False (and a warning) when it is missing or disabled.
    bool triggerAction(const char* objectName) const;

    // Types the three texts into the boxes.
    void fill(const QString& agent, const QString& community, const QString& oid) const;

    struct Outcome {
        bool finished = false;                    // the worker ended within the time allowed
        QList<ResultRow> rows;                    // every row of the list afterwards
        QList<MessageCatcher::Message> messages;  // message boxes, in order
    };
    // Picks the action ("actGet", "actGetNext" or "actWalk"), fills the boxes,
    // runs the query through actRun and waits until its worker has ended,
    // closing and recording its message boxes.
    Outcome runQuery(const char* actionName, const QString& agent, const QString& community,
                     const QString& oid, int timeoutMs = 30000) const;
    // Waits until the query worker has ended (or `timeoutMs`).
    bool waitForQueryEnd(int timeoutMs = 30000) const;

private:
    // The window itself or its first descendant of that name and class.
    QObject* findObject(const char* objectName, const QMetaObject& type) const;

    QTemporaryDir m_config;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace orv::test
