// The query: runs on the worker thread; every window operation goes through Sync.
#include <QComboBox>
#include <QMessageBox>
#include <QThread>

#include "MainForm.h"
#include "QuerySettings.h"
#include "ResultModel.h"
#include "StatusLine.h"
#include "Strings.h"
#include "UiBridge.h"
#include "query/Query.h"

namespace orv {

void TMainForm::Sync(const std::function<void()>& op) {
    bridge_->Call(op);
}

void TMainForm::EnterBusy() {
    SetScreenCursor(ScreenCursor::AppStart);
    StatusBar->SetAutoHint(false);
    StatusBar->ClearPanels();
    StatusBar->SetSimplePanel(true);
    StatusBar->SetSimpleText(str::updating());
}

void TMainForm::LeaveBusy() {
    // Every row of the query is in the list when it is Ready.
    Results->Flush();
    StatusBar->SetSimpleText(str::ready());
    StatusBar->SetAutoHint(true);
}

void TMainForm::ShowError(const QString& text, const QString& reason) {
    Sync([&] {
        // Once the window is being destroyed, a message would only hold up the exit.
        if (destroyed_) {
            return;
        }
        QMessageBox box(QMessageBox::Critical, str::appTitle(), text, QMessageBox::Ok, this);
        if (!reason.isEmpty()) {
            box.setInformativeText(reason);
        }
        box.exec();
    });
}

void TMainForm::AddResultRow(const ResultRow& row) {
    // Packed here, so that the UI thread, which every row waits for, only stores it.
    std::string packed = ResultModel::Pack(row);
    Sync([&] { Results->Stream(std::move(packed)); });
}

void TMainForm::RunQuery() {
    // 1. The three inputs must not be empty.
    bool empty = false;
    Sync([&] {
        empty = cboAgent->currentText().isEmpty() || cboCommunity->currentText().isEmpty() ||
                cboOid->currentText().isEmpty();
    });
    if (empty) {
        ShowError(str::emptyInputs());
        return;
    }

    // 2. Each input moves to the top of its history.
    Sync([&] {
        UpdateHistory(cboAgent);
        UpdateHistory(cboCommunity);
        UpdateHistory(cboOid);
    });

    // 3. Take the action and the texts once.
    QueryRequest request;
    Sync([&] {
        request.action = static_cast<QueryAction>(ActionIndex.load());
        request.agent = cboAgent->currentText();
        request.community = cboCommunity->currentText();
        request.oidText = cboOid->currentText();
        request.timeoutMs = TimeOut.load();
        request.retries = Retries.load();
    });

    // 4 to 11. The query itself; its window operations go through Sync.
    struct Observer final : QueryObserver {
        explicit Observer(TMainForm* form) : form(form) {}
        void busy() override {
            form->Sync([this] { form->EnterBusy(); });
        }
        void row(const ResultRow& row) override { form->AddResultRow(row); }
        void error(const QString& text, const QString& reason) override {
            form->ShowError(text, reason);
        }
        void ready() override {
            form->Sync([this] { form->LeaveBusy(); });
        }
        void closed() override {
            form->Sync([] { SetScreenCursor(ScreenCursor::Default); });
        }
        bool stopRequested() const override {
            return QThread::currentThread()->isInterruptionRequested();
        }
        TMainForm* form;
    } observer(this);
    runQuery(request, observer);
}

}  // namespace orv
