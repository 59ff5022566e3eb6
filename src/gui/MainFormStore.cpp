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
    if (!Registry->Load(&loadError)) {
        // An unreadable file: start as if nothing were stored; it is kept aside.
        ReportLater(loadError);
    }
    try {
        ReadSettings();
    } catch (const StoreError& e) {
        // A value of the wrong kind ends the start here; the window still shows.
        ReportLater(e.Text());
        ClearInputTexts();
        return;
    }
    ClearInputTexts();
    StatusBar->SetSimpleText(str::Ready());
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
    if (!reg.KeyExists(str::ProgramKey())) {
        cboCommunity->addItems(str::DefaultCommunities());
        cboOid->addItems(str::DefaultOids());
        return;
    }
    reg.OpenKey(str::ProgramKey(), false);
    if (reg.ValueExists(str::WindowState())) {
        if (reg.ReadInteger(str::WindowState()) == 3) {
            setWindowState(Qt::WindowMaximized);
        } else {
            // The stored values are the outer frame's, applied unchecked.
            QRect outer = frameGeometry();
            if (reg.ValueExists(str::Top())) {
                outer.moveTop(reg.ReadInteger(str::Top()));
            }
            if (reg.ValueExists(str::Left())) {
                outer.moveLeft(reg.ReadInteger(str::Left()));
            }
            if (reg.ValueExists(str::Height())) {
                outer.setHeight(reg.ReadInteger(str::Height()));
            }
            if (reg.ValueExists(str::Width())) {
                outer.setWidth(reg.ReadInteger(str::Width()));
            }
            move(outer.topLeft());
            resize(outer.size());
            pendingOuterSize_ = outer.size();
        }
    }
    if (reg.ValueExists(str::ShowToolBar())) {
        ToolBar->setVisible(reg.ReadBool(str::ShowToolBar()));
    }
    if (reg.ValueExists(str::ShowStatusBar())) {
        StatusBar->setVisible(reg.ReadBool(str::ShowStatusBar()));
    }
    if (reg.ValueExists(str::ActionIndex())) {
        ActionIndex.store(reg.ReadInteger(str::ActionIndex()));
    }
    if (reg.ValueExists(str::TimeOut())) {
        TimeOut.store(reg.ReadInteger(str::TimeOut()));
    }
    if (reg.ValueExists(str::Retries())) {
        Retries.store(reg.ReadInteger(str::Retries()));
    }
    reg.CloseKey();

    const std::pair<QString, QComboBox*> histories[] = {{str::AgentHistoryKey(), cboAgent},
                                                        {str::CommunityHistoryKey(), cboCommunity},
                                                        {str::OidHistoryKey(), cboOid}};
    for (const auto& [key, box] : histories) {
        if (reg.KeyExists(key)) {
            reg.OpenKey(key, false);
            LoadHistory(box);
            reg.CloseKey();
        }
    }
}

void TMainForm::LoadHistory(QComboBox* box) {
    const QStringList names = Registry->GetValueNames();
    for (const QString& name : names) {
        box->addItem(Registry->ReadString(name));
    }
}

void TMainForm::SaveHistory(QComboBox* box) {
    for (int i = 0; i < box->count(); ++i) {
        Registry->WriteString(str::HistoryItem(i), box->itemText(i));
    }
}

void TMainForm::WriteSettings() {
    RegStore& reg = *Registry;
    int showState = isMinimized() ? 2 : 1;
    if (showState != 2 && isMaximized()) {
        showState = 3;
    }
    if (!reg.OpenKey(str::ProgramKey(), true)) {
        throw StoreError(QStringLiteral("Failed to set data for '%1'").arg(str::WindowState()));
    }
    if (!isMaximized() && !isMinimized()) {
        const QRect outer = frameGeometry();
        reg.WriteInteger(str::Top(), outer.top());
        reg.WriteInteger(str::Left(), outer.left());
        reg.WriteInteger(str::Height(), outer.height());
        reg.WriteInteger(str::Width(), outer.width());
    }
    reg.WriteInteger(str::WindowState(), showState);
    reg.WriteBool(str::ShowToolBar(), ToolBar->isVisibleTo(this));
    reg.WriteBool(str::ShowStatusBar(), StatusBar->isVisibleTo(this));
    reg.WriteInteger(str::ActionIndex(), ActionIndex.load());
    reg.WriteInteger(str::TimeOut(), TimeOut.load());
    reg.WriteInteger(str::Retries(), Retries.load());
    reg.CloseKey();

    const std::pair<QString, QComboBox*> histories[] = {{str::AgentHistoryKey(), cboAgent},
                                                        {str::CommunityHistoryKey(), cboCommunity},
                                                        {str::OidHistoryKey(), cboOid}};
    for (const auto& [key, box] : histories) {
        if (!reg.OpenKey(key, true)) {
            throw StoreError(
                QStringLiteral("Failed to set data for '%1'").arg(str::HistoryItem(0)));
        }
        SaveHistory(box);
        reg.CloseKey();
    }
    QString error;
    if (!reg.Save(&error)) {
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
        ShowExceptionReport(this, e.Text());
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
