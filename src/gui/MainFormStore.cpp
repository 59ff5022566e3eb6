// Start and exit of the main window: the settings store.
#include <QComboBox>
#include <QTimer>
#include <QToolBar>

#include "MainForm.h"
#include "QuerySettings.h"
#include "RunThread.h"
#include "StatusLine.h"
#include "Strings.h"
#include "store/RegStore.h"

namespace orv {

void TMainForm::ReportLater(const QString& text) {
    QTimer::singleShot(0, this, [this, text] { ShowExceptionReport(this, text); });
}

void TMainForm::FormCreate() {
    ActionIndex.store(1);
    Registry = std::make_unique<RegStore>();
    QString loadError;
    if (!Registry->load(&loadError)) {
        // An unreadable file: start as if nothing were stored; it is kept aside.
        ReportLater(loadError);
    }
    try {
        ReadSettings();
    } catch (const StoreError& e) {
        // A value of the wrong kind ends the start here; the window still shows.
        ReportLater(e.text());
        ClearInputTexts();
        return;
    }
    ClearInputTexts();
    StatusBar->SetSimpleText(str::ready());
    cboAgent->setFocus();
}

void TMainForm::ClearInputTexts() {
    // The histories are offered in the drop-down lists only; the boxes start empty.
    for (QComboBox* box : {cboAgent, cboCommunity, cboOid}) {
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void TMainForm::ReadSettings() {
    RegStore& reg = *Registry;
    if (!reg.keyExists(str::programKey())) {
        cboCommunity->addItems(str::defaultCommunities());
        cboOid->addItems(str::defaultOids());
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
            pendingOuterSize_ = outer.size();
        }
    }
    if (reg.valueExists(str::showToolBar())) {
        ToolBar->setVisible(reg.readBool(str::showToolBar()));
    }
    if (reg.valueExists(str::showStatusBar())) {
        StatusBar->setVisible(reg.readBool(str::showStatusBar()));
    }
    if (reg.valueExists(str::actionIndex())) {
        ActionIndex.store(reg.readInteger(str::actionIndex()));
    }
    if (reg.valueExists(str::timeOut())) {
        TimeOut.store(reg.readInteger(str::timeOut()));
    }
    if (reg.valueExists(str::retries())) {
        Retries.store(reg.readInteger(str::retries()));
    }
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {{str::agentHistoryKey(), cboAgent},
                                                        {str::communityHistoryKey(), cboCommunity},
                                                        {str::oidHistoryKey(), cboOid}};
    for (const auto& [key, box] : histories) {
        if (reg.keyExists(key)) {
            reg.openKey(key, false);
            LoadHistory(box);
            reg.closeKey();
        }
    }
}

void TMainForm::LoadHistory(QComboBox* box) {
    const QStringList names = Registry->valueNames();
    for (const QString& name : names) {
        box->addItem(Registry->readString(name));
    }
}

void TMainForm::SaveHistory(QComboBox* box) {
    for (int i = 0; i < box->count(); ++i) {
        Registry->writeString(str::historyItem(i), box->itemText(i));
    }
}

void TMainForm::WriteSettings() {
    RegStore& reg = *Registry;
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
    reg.writeBool(str::showToolBar(), ToolBar->isVisibleTo(this));
    reg.writeBool(str::showStatusBar(), StatusBar->isVisibleTo(this));
    reg.writeInteger(str::actionIndex(), ActionIndex.load());
    reg.writeInteger(str::timeOut(), TimeOut.load());
    reg.writeInteger(str::retries(), Retries.load());
    reg.closeKey();

    const std::pair<QString, QComboBox*> histories[] = {{str::agentHistoryKey(), cboAgent},
                                                        {str::communityHistoryKey(), cboCommunity},
                                                        {str::oidHistoryKey(), cboOid}};
    for (const auto& [key, box] : histories) {
        if (!reg.openKey(key, true)) {
            throw StoreError(
                QStringLiteral("Failed to set data for '%1'").arg(str::historyItem(0)));
        }
        SaveHistory(box);
        reg.closeKey();
    }
    QString error;
    if (!reg.save(&error)) {
        throw StoreError(error);
    }
}

void TMainForm::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    try {
        WriteSettings();
    } catch (const StoreError& e) {
        // Reported; the query below is stopped all the same.
        ShowExceptionReport(this, e.text());
    }
    if (IsBusy()) {
        Execute(actStop);
    }
    // A worker outside the busy state still uses the window: let it end. It
    // may be waiting in a system call with no end in sight, such as a connect
    // to an agent that lets it hang while its session opens. Its stop request
    // is set, and its waits are cut short until it has ended; messages it has
    // for the closed window are not shown (ShowError).
    if (WorkerRunning()) {
        RunThread->requestInterruption();
        WaitForWorker(true);
    }
}

}  // namespace orv
