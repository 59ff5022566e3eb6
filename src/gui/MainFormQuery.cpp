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
#include "render/Render.h"

namespace orv {

namespace {

// "ALL" in any letter case (a to z only), with no blanks removed.
bool IsWholeTreeText(const QString& text) {
    if (text.size() != 3) {
        return false;
    }
    auto up = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
    };
    return up(text[0]) == QLatin1Char('A') && up(text[1]) == QLatin1Char('L') &&
           up(text[2]) == QLatin1Char('L');
}

}  // namespace

void TMainForm::Sync(const std::function<void()>& op) {
    bridge_->Call(op);
}

void TMainForm::EnterBusy() {
    SetScreenCursor(ScreenCursor::AppStart);
    StatusBar->SetAutoHint(false);
    StatusBar->ClearPanels();
    StatusBar->SetSimplePanel(true);
    StatusBar->SetSimpleText(str::Updating());
}

void TMainForm::LeaveBusy() {
    // Every row of the query is in the list when it is Ready.
    Results->Flush();
    StatusBar->SetSimpleText(str::Ready());
    StatusBar->SetAutoHint(true);
}

void TMainForm::ShowError(const QString& text, const QString& reason) {
    Sync([&] {
        // Once the window is being destroyed, a message would only hold up the exit.
        if (destroyed_) {
            return;
        }
        QMessageBox box(QMessageBox::Critical, str::AppTitle(), text, QMessageBox::Ok, this);
        if (!reason.isEmpty()) {
            box.setInformativeText(reason);
        }
        box.exec();
    });
}

void TMainForm::AddResultRow(const snmp::VarBind& binding) {
    std::string name;
    snmp::OidToStr(binding.name, name);
    ResultRow row = RenderBinding(binding, QString::fromUtf8(name.data(), static_cast<int>(name.size())));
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
        ShowError(str::EmptyInputs());
        return;
    }

    // 2. Each input moves to the top of its history.
    Sync([&] {
        UpdateHistory(cboAgent);
        UpdateHistory(cboCommunity);
        UpdateHistory(cboOid);
    });

    // 3. Take the action and the texts once.
    std::int32_t action = 0;
    QString agent;
    QString community;
    QString oidText;
    Sync([&] {
        action = ActionIndex.load();
        agent = cboAgent->currentText();
        community = cboCommunity->currentText();
        oidText = cboOid->currentText();
    });

    // 4. The start OID.
    const bool wholeTree = action == 3 && IsWholeTreeText(oidText);
    snmp::Oid start;
    if (wholeTree) {
        snmp::StrToOid("1", start);
    } else if (!snmp::StrToOid(oidText.toStdString(), start)) {
        ShowError(str::InvalidOid(oidText));
        return;
    }

    // 5. The session.
    int openError = 0;
    std::string reason;
    std::unique_ptr<snmp::Session> session =
        snmp::Session::Open(agent.toStdString(), community.toStdString(), TimeOut.load(),
                            Retries.load(), openError, reason);
    if (!session) {
        ShowError(str::OpenError(openError), QString::fromStdString(reason));
        return;
    }

    // 6. Busy.
    Sync([this] { EnterBusy(); });

    // 7 and 8. The request, or the chain of requests of a walk.
    try {
        snmp::VarBindList list{snmp::VarBind{start, snmp::Value{}}};
        std::int32_t errorStatus = 0;
        std::int32_t errorIndex = 0;
        auto requestFailed = [&] {
            ShowError(str::RequestError(session->LastError()),
                      QString::fromStdString(session->LastReason()));
        };
        if (action == 1 || action == 2) {
            const std::uint8_t type = action == 1 ? snmp::kGetRequest : snmp::kGetNextRequest;
            if (!session->Request(type, list, errorStatus, errorIndex)) {
                requestFailed();
            } else if (errorStatus > 0) {
                ShowError(str::RequestStatus(errorStatus, errorIndex));
            } else {
                AddResultRow(list.front());
            }
        } else if (action == 3) {
            const snmp::Oid root = wholeTree ? snmp::Oid() : start;
            for (;;) {
                const snmp::Oid asked = list.front().name;
                if (!session->Request(snmp::kGetNextRequest, list, errorStatus, errorIndex)) {
                    requestFailed();
                    break;
                }
                if (errorStatus == 2) {
                    break;
                }
                if (!wholeTree && !list.empty() &&
                    snmp::OidNCmp(root, list.front().name, root.size()) != 0) {
                    break;
                }
                if (errorStatus > 0) {
                    ShowError(str::RequestStatus(errorStatus, errorIndex));
                    break;
                }
                if (list.empty()) {
                    break;
                }
                // An agent whose answers do not move forward would keep the walk
                // going for ever: the answer must come after the name asked about.
                if (snmp::OidCmp(list.front().name, asked) <= 0) {
                    ShowError(str::OidNotIncreasing(OidText(list.front().name), OidText(asked)));
                    break;
                }
                AddResultRow(list.front());
                if (QThread::currentThread()->isInterruptionRequested()) {
                    break;
                }
                // The next request asks for the successor of the row just shown.
                list.resize(1);
            }
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }

    // 9 to 11. Ready again, session closed, cursor back.
    Sync([this] { LeaveBusy(); });
    session.reset();
    Sync([] { SetScreenCursor(ScreenCursor::Default); });
}

}  // namespace orv
