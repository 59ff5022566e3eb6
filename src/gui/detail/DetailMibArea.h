// The object detail dialog's MIB area: what the loaded MIB modules say of the
// row shown. The dialog's own layout stays as it is. When the MIB describes
// the object, the dialog grows by a read-only area below its buttons; when
// it does not (or while modules load), a line beside the buttons says so and
// the dialog keeps its size.
#pragma once

#include <QObject>
#include <QSize>

#include "render/Render.h"

class QDialog;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace orv::mib {
class MibLoader;
class MibTree;
}  // namespace orv::mib

namespace orv {

class DetailMibArea : public QObject {
    Q_OBJECT
public:
    // Makes the area's controls in `dialog`, whose client size is `baseSize`
    // and whose last control in the Tab order is `lastControl`. What it shows
    // comes from `mibTree`, again when `mibLoader` ends a load.
    DetailMibArea(QDialog* dialog, QSize baseSize, QWidget* lastControl,
                  const mib::MibTree& mibTree, const mib::MibLoader& mibLoader);

    // Shows what the MIB says of `row`, and sizes the dialog for it.
    void showRow(const ResultRow& row);

    // Height the dialog grows by while the area is shown.
    static constexpr int kAreaHeight = 150;

private:
    // A fixed size, as the dialog's own.
    void resizeDialog(QSize size);

    QDialog* m_dialog;
    const mib::MibTree& m_mibTree;
    QSize m_baseSize;
    // The row shown, shown again when a load of modules ends.
    ResultRow m_row;
    bool m_hasRow = false;

    // The area's parts; their object names are the layout's.
    QLabel* m_noMibLabel = nullptr;       // the one line beside the buttons
    QLabel* m_mibLabel = nullptr;         // "M&IB:" above the area
    QPlainTextEdit* m_mibText = nullptr;  // the area
};

}  // namespace orv
