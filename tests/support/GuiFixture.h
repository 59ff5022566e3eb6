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
//     const auto outcome = gui.runQuery("actWalk", agent->address(), "public", ".1.3.6.1.2.1.1");
//
// A test that builds its main windows itself reaches their parts with
// findByName().
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "ModalHelpers.h"
#include "render/Render.h"

class QAction;
class QDialog;
class QMenu;
class QToolBar;

namespace orv {
class ApplicationMib;
class MainWindow;
class ResultModel;
class ResultTools;
class ResultView;
class StatusLine;
}  // namespace orv

namespace orv::mib {
class MibLoader;
class MibTree;
}  // namespace orv::mib

namespace orv::test {

// The part of `window` of that object name and class: the window itself or
// its first such descendant. Null (and a warning) when there is none.
QObject* findByName(const QWidget* window, const char* objectName, const QMetaObject& type);
template <class T>
T* findByName(const QWidget* window, const char* objectName) {
    return qobject_cast<T*>(findByName(window, objectName, T::staticMetaObject));
}

class GuiFixture {
public:
    GuiFixture();
    ~GuiFixture();
    GuiFixture(const GuiFixture&) = delete;
    GuiFixture& operator=(const GuiFixture&) = delete;

    // Once per test program: XDG_CONFIG_HOME points to a folder of its own and
    // the application is set up, with the process's MIB tree and loader
    // (their standard modules start loading). False when the folder cannot be
    // made.
    bool setUp();
    // The MIB tree and loader that the fixture's windows use; a test that
    // builds its main windows itself hands them these.
    mib::MibTree& mibTree() const;
    mib::MibLoader& mibLoader() const;
    // That folder, and the settings file in it.
    QString configPath() const { return m_config.path(); }
    QString storePath() const;

    // A new main window from a first start (no settings file, unless
    // `keepStore`), shown, active and holding the keyboard. A window that is
    // open already is closed first, as at an exit: with `keepStore` the new
    // one starts from what that exit wrote. False on failure.
    bool openWindow(bool keepStore = false);
    // Destroys the window, as at an exit (the settings are written).
    void closeWindow();
    MainWindow* window() const { return m_window.get(); }

    // Parts of the window by object name; null (and a warning) when missing.
    template <class T>
    T* child(const char* objectName) const {
        return findByName<T>(m_window.get(), objectName);
    }
    QAction* action(const char* objectName) const;
    QComboBox* box(const char* objectName) const { return child<QComboBox>(objectName); }
    // "MenuBand", "AgentBand", "CommunityBand", "OidBand", "ToolBar".
    QToolBar* band(const char* objectName) const;
    // "miFile", "miView", "miAction", "miHelp".
    QMenu* menu(const char* objectName) const;
    ResultView* list() const;
    ResultModel* results() const;
    StatusLine* statusLine() const;
    // What the window does with its results besides the list: copy, export,
    // find, the table view ("ResultTools").
    ResultTools* tools() const;

    // Runs a command as a user would: its state brought up to date first; it
    // must be enabled. False (and a warning) when it is missing or disabled.
    bool triggerAction(const char* objectName) const;

    // Types the three texts into the boxes.
    void fill(const QString& agent, const QString& community, const QString& oid) const;

    struct Outcome {
        bool started = false;                     // Run (and the chosen action) ran
        bool finished = false;                    // the worker ended within the time allowed
        QList<ResultRow> rows;                    // every row of the list afterwards
        QList<MessageCatcher::Message> messages;  // message boxes, in order
        QStringList texts() const;                // the message boxes' texts
    };
    // Runs the query that the boxes and the current action describe through
    // actRun and waits until its worker has ended, closing and recording its
    // message boxes.
    Outcome run(int timeoutMs = 30000) const;
    // Picks the action ("actGet", "actGetNext" or "actWalk"), fills the boxes
    // and runs the query as run() does.
    Outcome runQuery(const char* actionName, const QString& agent, const QString& community,
                     const QString& oid, int timeoutMs = 30000) const;
    // Waits until the query worker has ended (or `timeoutMs`).
    bool waitForQueryEnd(int timeoutMs = 30000) const;

    // Runs a command that opens a modal dialog of class T (the About box,
    // Options); `drive` works the dialog while it is shown, the dialog holding
    // the keyboard, and closes it (one left open is rejected, with a
    // warning). The dialog's result, or -1 when none was shown.
    template <class T>
    int withDialog(const char* actionName, const std::function<void(T*)>& drive) const {
        return driveDialog(actionName, T::staticMetaObject,
                           [&drive](QDialog* dialog) { drive(qobject_cast<T*>(dialog)); });
    }

private:
    int driveDialog(const char* actionName, const QMetaObject& type,
                    const std::function<void(QDialog*)>& drive) const;

    QTemporaryDir m_config;
    std::unique_ptr<ApplicationMib> m_mib;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace orv::test
