// Save and Save As: the result list into a results file.
#include "MainForm.h"

namespace orv {

void TMainForm::actSaveExecute() {}

void TMainForm::actSaveAsExecute() {}

}  // namespace orv
