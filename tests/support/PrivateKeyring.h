// A desktop keyring of the test's own: a private session bus without
// service files (nothing starts on demand), gnome-keyring-daemon on it when
// asked, and the process environment pointed at them (the bus, the
// keyring's data and runtime folders; no display).
//
//     PrivateKeyring keyring;
//     QVERIFY2(keyring.setUp(&error), qPrintable(error));   // bus only
//     QVERIFY2(keyring.start(&error), qPrintable(error));   // the keyring
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orv::test {

class PrivateKeyring {
public:
    PrivateKeyring() = default;
    // Stops the keyring and the bus.
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Whether dbus-daemon and gnome-keyring-daemon are installed.
    static bool available();

    // The folders and the bus, and the environment set for them. False,
    // with the reason in `error`, when the bus does not come up.
    bool setUp(QString* error);
    // Starts gnome-keyring-daemon (once; true again while it runs) and waits
    // until a passphrase store finds it. False, with the reason.
    bool start(QString* error);
    // Ends the keyring (the bus stays).
    void stopKeyring();
    // The keyring's process while it runs, else null.
    QProcess* keyringProcess() const { return m_keyring.get(); }

private:
    static void stopProcess(std::unique_ptr<QProcess>& process);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
};

}  // namespace orv::test
