#include "MainWindow.h"

#include <QComboBox>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "Strings.h"
#include "mib/MibCommands.h"
#include "mib/MibTreeCommands.h"
#include "mib/UserMibFolders.h"
#include "notify/NotificationCommands.h"
#include "query/QueryThread.h"
#include "results/ResultTools.h"
#include "store/RegStore.h"
#include "widgets/StatusLine.h"
#include "widgets/WindowUtil.h"

namespace orv {

// ---------------------------------------------------------------------------
// Start and exit: the settings store

void MainWindow::reportLater(const QString& text) {
    QTimer::singleShot(0, this, [this, text] { showExceptionReport(this, text); });
}

void MainWindow::restoreSettings() {
    m_actionIndex.store(1);
    m_store = std::make_unique<RegStore>();
    QString loadError;
    if (!m_store->load(&loadError)) {
        // An unreadable file: start as if nothing were stored; it is kept aside.
        reportLater(loadError);
    }
    try {
        readSettings();
    } catch (const StoreError& e) {
        // A value of the wrong kind ends the start here; the window still shows.
        reportLater(e.text());
        clearInputTexts();
        return;
    }
    clearInputTexts();
    m_statusLine->setSimpleText(str::ready());
    m_agentBox->setFocus();
}

void MainWindow::clearInputTexts() {
    // The histories are offered in the drop-down lists only; the boxes start empty.
    for (QComboBox* box : {m_agentBox, m_communityBox, m_oidBox}) {
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void MainWindow::readSettings() {
    RegStore& reg = *m_store;
    if (!reg.keyExists(str::programKey())) {
        m_communityBox->addItems(str::defaultCommunities());
        m_oidBox->addItems(str::defaultOids());
        return;
    }
    reg.openKey(str::programKey(), false);
    if (reg.valueExists(str::windowState())) {
        if (reg.readInteger(str::windowState()) == 3) {
            setWindowState(Qt::WindowMaximized);
        } else {
            // The stored values are the outer frame's, applied unchecked.
            QRect outer = frameGeometry();
            if (reg.valueExists(str::top())) {
                outer.moveTop(reg.readInteger(str::top()));
            }
            if (reg.valueExists(str::left())) {
                outer.moveLeft(reg.readInteger(str::left()));
            }
            if (reg.valueExists(str::height())) {
                outer.setHeight(reg.readInteger(str::height()));
            }
            if (reg.valueExists(str::width())) {
                outer.setWidth(reg.readInteger(str::width()));
            }
            move(outer.topLeft());
            resize(outer.size());
            m_pendingOuterSize = outer.size();
        }
    }
    if (reg.valueExists(str::showToolBar())) {
        m_toolBar->setVisible(reg.readBool(str::showToolBar()));
    }
    if (reg.valueExists(str::showStatusBar())) {
        m_statusLine->setVisible(reg.readBool(str::showStatusBar()));
    }
    if (reg.valueExists(str::showTableView())) {
        m_tools->setTableViewShown(reg.readBool(str::showTableView()));
    }
    if (reg.valueExists(str::actionIndex())) {
        m_actionIndex.store(reg.readInteger(str::actionIndex()));
    }
    if (reg.valueExists(str::timeOut())) {
        m_querySettings.timeOut = reg.readInteger(str::timeOut());
    }
    if (reg.valueExists(str::retries())) {
        m_querySettings.retries = reg.readInteger(str::retries());
    }
    m_mib->userFolders()->read(reg);
    m_mibTreeCommands->read(reg);
    m_notify->read(reg);
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {
        {str::agentHistoryKey(), m_agentBox},
        {str::communityHistoryKey(), m_communityBox},
        {str::oidHistoryKey(), m_oidBox}};
    for (const auto& [key, box] : histories) {
        if (reg.keyExists(key)) {
            reg.openKey(key, false);
            loadHistory(box);
            reg.closeKey();
        }
    }
}

void MainWindow::loadHistory(QComboBox* box) {
    const QStringList names = m_store->valueNames();
    for (const QString& name : names) {
        box->addItem(m_store->readString(name));
    }
}

void MainWindow::saveHistory(QComboBox* box) {
    for (int i = 0; i < box->count(); ++i) {
        m_store->writeString(str::historyItem(i), box->itemText(i));
    }
}

void MainWindow::writeSettings() {
    RegStore& reg = *m_store;
    int showState = isMinimized() ? 2 : 1;
    if (showState != 2 && isMaximized()) {
        showState = 3;
    }
    if (!reg.openKey(str::programKey(), true)) {
        throw StoreError(QStringLiteral("Failed to set data for '%1'").arg(str::windowState()));
    }
    if (!isMaximized() && !isMinimized()) {
        const QRect outer = frameGeometry();
        reg.writeInteger(str::top(), outer.top());
        reg.writeInteger(str::left(), outer.left());
        reg.writeInteger(str::height(), outer.height());
        reg.writeInteger(str::width(), outer.width());
    }
    reg.writeInteger(str::windowState(), showState);
    reg.writeBool(str::showToolBar(), m_toolBar->isVisibleTo(this));
    reg.writeBool(str::showStatusBar(), m_statusLine->isVisibleTo(this));
    // Written once the table view has been used: a store without it stays as it was.
    if (m_tools->isTableViewShown() || reg.valueExists(str::showTableView())) {
        reg.writeBool(str::showTableView(), m_tools->isTableViewShown());
    }
    reg.writeInteger(str::actionIndex(), m_actionIndex.load());
    reg.writeInteger(str::timeOut(), m_querySettings.timeOut);
    reg.writeInteger(str::retries(), m_querySettings.retries);
    m_mib->userFolders()->write(reg);
    m_mibTreeCommands->write(reg);
    m_notify->write(reg);
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {
        {str::agentHistoryKey(), m_agentBox},
        {str::communityHistoryKey(), m_communityBox},
        {str::oidHistoryKey(), m_oidBox}};
    for (const auto& [key, box] : histories) {
        if (!reg.openKey(key, true)) {
            throw StoreError(
                QStringLiteral("Failed to set data for '%1'").arg(str::historyItem(0)));
        }
        saveHistory(box);
        reg.closeKey();
    }
    QString error;
    if (!reg.save(&error)) {
        throw StoreError(error);
    }
}

void MainWindow::saveSettingsAndStop() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    try {
        writeSettings();
    } catch (const StoreError& e) {
        // Reported; the query below is stopped all the same.
        showExceptionReport(this, e.text());
    }
    if (isBusy()) {
        execute(m_stopAction);
    }
    // A worker outside the busy state still uses the window: let it end. It
    // may be waiting in a system call with no end in sight, such as a connect
    // to an agent that lets it hang while its session opens. Its stop request
    // is set, and its waits are cut short until it has ended; messages it has
    // for the closed window are not shown (showError).
    if (isQueryRunning()) {
        m_queryThread->requestInterruption();
        waitForQuery(true);
    }
}

}  // namespace orv
