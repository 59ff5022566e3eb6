#include "widgets/ChoiceBox.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "widgets/AccessibleInputBox.h"

namespace orv {

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
    AccessibleInputBox::install();
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, &ChoiceBox::selectCurrentInList);
}

// Arrow keys in the open list move its selection; Esc closes it with the
// choice unchanged, and the list says so again.
void ChoiceBox::hidePopup() {
    QComboBox::hidePopup();
    selectCurrentInList();
}

void ChoiceBox::selectCurrentInList() {
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection) {
        return;
    }
    const QModelIndex current = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (current.isValid()) {
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clear();
    }
}

}  // namespace orv
