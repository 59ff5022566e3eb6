// The Detail command: the selected row in the object detail dialog.
#include "MainForm.h"

namespace orv {

void TMainForm::actDetailExecute() {}

}  // namespace orv
