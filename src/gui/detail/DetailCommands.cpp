/*
 * Adds the Detail command to the window's command set and opens a modal detail dialog for the
 * selected result row. Menu, keys, double-click and the list's Enter signal all end in showDetail.
 */
#include "detail/DetailCommands.h"

#include <QAction>

#include <memory>

#include "commands/CommandSet.h"
#include "detail/DetailDialog.h"
#include "results/ResultTools.h"
#include "results/ResultView.h"

namespace orv {

DetailCommands::DetailCommands(CommandSet& commands, ResultView* list, const ResultModel* results,
                               const ResultTools* tools, const mib::MibTree& mibTree,
                               const mib::MibLoader& mibLoader, QWidget* window)
    : QObject(window),
      m_list(list),
      m_results(results),
      m_mibTree(mibTree),
      m_mibLoader(mibLoader),
      m_window(window) {
    setObjectName(QStringLiteral("DetailCommands"));
    m_detail = commands.add(
        "actDetail", QStringLiteral("&Detail..."), QStringLiteral("MIB Object Detail."),
        QKeySequence(Qt::Key_Enter), [this] { showDetail(); },
        CommandSet::Need{[this, tools] {
                             return !tools->isTableViewShown() && m_list->currentSelectedRow() >= 0;
                         },
                         {}});
    // Enter on the keypad is the same key to the user; the menu names the key "Enter".
    m_detail->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    // Both list signals go through execute and not straight to showDetail, so the enabling rule is
    // checked first: a double-click with no row selected opens nothing.
    connect(m_list, &ResultView::doubleClickedAnywhere, this,
            [this, &commands] { commands.execute(m_detail); });
    connect(m_list, &ResultView::enterPressed, this,
            [this, &commands] { commands.execute(m_detail); });
}

void DetailCommands::showDetail() {
    // The window is the dialog's parent, but the pointer destroys the dialog as soon as exec()
    // returns, so closed dialogs do not pile up under the window.
    auto form = std::make_unique<DetailDialog>(m_window, m_list, m_results, m_mibTree, m_mibLoader);
    form->exec();
}

}  // namespace orv
