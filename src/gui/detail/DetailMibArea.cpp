/*
 * Shows, inside a dialog it is given, what the MIB tree says of one result row. showRow() looks
 * the row's object up and takes one of two forms: a known object fills a read-only memo below the
 * base layout and makes the dialog taller, otherwise a short line beside the buttons gives the
 * reason and the dialog goes back to its base size. The last row is kept, so that the end of a
 * module load can look it up again.
 */
#include "detail/DetailMibArea.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include "mib/MibInfo.h"
#include "mib/MibLoader.h"
#include "mib/MibTree.h"
#include "render/Render.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// The free place left of the Previous button: 8 to 90, level with the buttons.
const QRect kNoMibPlace(8, 290, 82, 25);

}  // namespace

DetailMibArea::DetailMibArea(QDialog* dialog, QSize baseSize, QWidget* lastControl,
                             const mib::MibTree& mibTree, const mib::MibLoader& mibLoader)
    : QObject(dialog), m_dialog(dialog), m_mibTree(mibTree), m_baseSize(baseSize) {
    setObjectName(QStringLiteral("MibArea"));

    m_noMibLabel = new QLabel(dialog);
    m_noMibLabel->setObjectName(QStringLiteral("lblNoMib"));
    m_noMibLabel->setTextFormat(Qt::PlainText);
    m_noMibLabel->setGeometry(kNoMibPlace);
    m_noMibLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noMibLabel->hide();

    const int top = baseSize.height();
    m_mibText = new QPlainTextEdit(dialog);
    m_mibText->setObjectName(QStringLiteral("memMib"));
    // The memo starts 14 pixels below its label and ends 8 above the grown dialog's edge: 14 +
    // (150 - 22) = 142 of the 150 added.
    m_mibText->setGeometry(8, top + 14, baseSize.width() - 16, kAreaHeight - 22);
    m_mibText->setReadOnly(true);
    m_mibText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_mibText->setTabChangesFocus(true);
    m_mibText->setUndoRedoEnabled(false);
    m_mibText->setFocusPolicy(Qt::StrongFocus);
    m_mibText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mibText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mibText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_mibText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette pal = m_mibText->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_mibText->setPalette(pal);
    m_mibText->hide();

    m_mibLabel = new QLabel(QStringLiteral("M&IB:"), dialog);
    m_mibLabel->setObjectName(QStringLiteral("lblMib"));
    m_mibLabel->setTextFormat(Qt::PlainText);
    m_mibLabel->move(8, top);
    m_mibLabel->adjustSize();
    nameByLabel(m_mibLabel, m_mibText);
    m_mibLabel->hide();

    QWidget::setTabOrder(lastControl, m_mibText);

    // Before the first showRow() there is no row to repeat, and m_row holds only its defaults.
    connect(&mibLoader, &mib::MibLoader::finished, this, [this] {
        if (m_hasRow) {
            showRow(m_row);
        }
    });
}

void DetailMibArea::showRow(const ResultRow& row) {
    // When a load ends, `row` is m_row itself, and this copies it onto itself.
    m_row = row;
    m_hasRow = true;
    // The UI thread never waits for the MIB tree: while it is busy (modules
    // loading), the area says so. The binding's OID and value are described;
    // a row without a binding is an unknown object, and a value whose type
    // has no name of its own is not described.
    const snmp::Value& value = row.binding.value;
    const mib::ObjectInfo info =
        row.hasBinding() ? m_mibTree.describeObject(
                               row.binding.name, hasTypeText(value.type) ? &value : nullptr, false)
                         : mib::ObjectInfo();
    const bool known = info.lookup == mib::ObjectInfo::Lookup::Known;
    if (known) {
        m_mibText->setPlainText(mib::infoText(info));
        m_noMibLabel->hide();
        m_mibLabel->show();
        m_mibText->show();
        resizeDialog(QSize(m_baseSize.width(), m_baseSize.height() + kAreaHeight));
        return;
    }
    const QString words = mib::unknownText(info);
    const QString sentence = mib::unknownDetail(info);
    // The line has 82 pixels, so longer words end in an ellipsis; the uncut words go to the
    // accessible name and the full sentence to the tooltip.
    m_noMibLabel->setText(
        m_noMibLabel->fontMetrics().elidedText(words, Qt::ElideRight, kNoMibPlace.width()));
    m_noMibLabel->setToolTip(sentence);
    m_noMibLabel->setAccessibleName(words);
    m_noMibLabel->setAccessibleDescription(sentence);
    m_mibText->clear();
    // Focus is handed on before the memo is hidden, so the keyboard user stays on a visible part
    // of the dialog.
    if (m_mibText->hasFocus()) {
        m_mibText->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    }
    m_mibLabel->hide();
    m_mibText->hide();
    m_noMibLabel->show();
    resizeDialog(m_baseSize);
}

void DetailMibArea::resizeDialog(QSize size) {
    // A fixed size is an equal minimum and maximum. When both already match, as on a step between
    // two known rows, the dialog is left alone.
    if (m_dialog->minimumSize() != size || m_dialog->maximumSize() != size) {
        m_dialog->setFixedSize(size);
    }
}

}  // namespace orv
