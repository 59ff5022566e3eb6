// The Options and About commands.
#include "MainForm.h"

namespace orv {

void TMainForm::actOptionsExecute() {}

void TMainForm::actAboutExecute() {}

}  // namespace orv
