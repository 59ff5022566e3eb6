// The Detail command: the selected row in the object detail dialog.
#include <memory>

#include "DetailForm.h"
#include "MainForm.h"

namespace orv {

void TMainForm::actDetailExecute() {
    auto form = std::make_unique<TDetailForm>(this);
    form->exec();
}

}  // namespace orv
