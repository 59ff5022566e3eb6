// The Options and About commands.
#include <QPointer>

#include "AboutBox.h"
#include "MainForm.h"
#include "OptForm.h"
#include "QuerySettings.h"

namespace orv {

namespace {

// Destroys a dialog when the command ends, however it ends; a dialog already
// taken down with its owner is left alone.
template <class Dialog>
class DialogUse {
public:
    explicit DialogUse(Dialog* dialog) : dialog_(dialog) {}
    ~DialogUse() { delete dialog_.data(); }
    DialogUse(const DialogUse&) = delete;
    DialogUse& operator=(const DialogUse&) = delete;
    Dialog* operator->() const { return dialog_.data(); }
    explicit operator bool() const { return !dialog_.isNull(); }

private:
    QPointer<Dialog> dialog_;
};

}  // namespace

void TMainForm::actOptionsExecute() {
    DialogUse<TOptForm> OptForm(new TOptForm(this));
    const int result = OptForm->exec();
    if (result == QDialog::Accepted && OptForm) {
        // Positions are 16-bit; the settings take them widened with their sign.
        TimeOut.store(static_cast<std::int32_t>(OptForm->TimeOutPosition()));
        Retries.store(static_cast<std::int32_t>(OptForm->RetriesPosition()));
    }
}

void TMainForm::actAboutExecute() {
    DialogUse<TAboutBox> AboutBox(new TAboutBox(this));
    AboutBox->exec();
}

}  // namespace orv
