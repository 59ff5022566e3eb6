/*
 * Shows what the MIB says about a result row, either in a memo that makes the dialog taller or as
 * a short note beside the buttons. showRow asks for the description without waiting and picks one
 * of the two. It keeps a copy of the row, so that the row can be shown again when the loader has
 * finished. The controls are children of the dialog, not of this object.
 */
#include "DetailMibArea.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include "WindowUtil.h"
#include "mib/MibInfo.h"
#include "mib/MibLoader.h"
#include "render/Render.h"

namespace orv {

namespace {

// The free place left of the Previous button: 8 to 90, level with the buttons.
const QRect kNoMibPlace(8, 290, 82, 25);

}  // namespace

// baseSize is the dialog's size without the memo; the memo is placed below it and resizeDialog
// returns to it.
DetailMibArea::DetailMibArea(QDialog* dialog, QSize baseSize, QWidget* lastControl)
    : QObject(dialog), m_dialog(dialog), m_baseSize(baseSize) {
    setObjectName(QStringLiteral("MibArea"));

    lblNoMib = new QLabel(dialog);
    lblNoMib->setObjectName(QStringLiteral("lblNoMib"));
    lblNoMib->setTextFormat(Qt::PlainText);
    lblNoMib->setGeometry(kNoMibPlace);
    lblNoMib->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblNoMib->hide();

    const int top = baseSize.height();
    memMib = new QPlainTextEdit(dialog);
    memMib->setObjectName(QStringLiteral("memMib"));
    // With a base of 337 by 323 the memo is 321 wide and starts at y = 337. It ends 8 pixels above
    // the bottom of the enlarged dialog, since 14 of the 22 pixels taken off lie above it.
    memMib->setGeometry(8, top + 14, baseSize.width() - 16, kAreaHeight - 22);
    memMib->setReadOnly(true);
    memMib->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memMib->setTabChangesFocus(true);
    memMib->setUndoRedoEnabled(false);
    memMib->setFocusPolicy(Qt::StrongFocus);
    memMib->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memMib->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memMib->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memMib->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette pal = memMib->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    memMib->setPalette(pal);
    memMib->hide();

    lblMib = new QLabel(QStringLiteral("M&IB:"), dialog);
    lblMib->setObjectName(QStringLiteral("lblMib"));
    lblMib->setTextFormat(Qt::PlainText);
    lblMib->move(8, top);
    lblMib->adjustSize();
    nameByLabel(lblMib, memMib);
    lblMib->hide();

    QWidget::setTabOrder(lastControl, memMib);

    // A row shown while modules were loading gets its description now. Before the first showRow
    // there is nothing to repeat.
    connect(mib::MibLoader::instance(), &mib::MibLoader::finished, this, [this] {
        if (m_hasRow) {
            showRow(m_row);
        }
    });
}

void DetailMibArea::showRow(const ResultRow& row) {
    // The finished handler passes m_row itself, so row and m_row can be the same object; do not
    // clear m_row before row has been read.
    m_row = row;
    m_hasRow = true;
    // The UI thread never waits for the MIB tree: while it is busy (modules
    // loading), the area says so.
    const mib::ObjectInfo info = mib::describeRow(row, false);
    const bool known = info.lookup == mib::ObjectInfo::Lookup::Known;
    if (known) {
        memMib->setPlainText(mib::infoText(info));
        lblNoMib->hide();
        lblMib->show();
        memMib->show();
        resizeDialog(QSize(m_baseSize.width(), m_baseSize.height() + kAreaHeight));
        return;
    }
    const QString words = mib::unknownText(info);
    const QString sentence = mib::unknownDetail(info);
    // The label has 82 pixels, so long words are cut with an ellipsis; the accessible name keeps
    // them whole and the tool tip gives the sentence.
    lblNoMib->setText(
        lblNoMib->fontMetrics().elidedText(words, Qt::ElideRight, kNoMibPlace.width()));
    lblNoMib->setToolTip(sentence);
    lblNoMib->setAccessibleName(words);
    lblNoMib->setAccessibleDescription(sentence);
    memMib->clear();
    // The focus moves on while the memo is still visible; once hidden, the memo could not keep it.
    if (memMib->hasFocus()) {
        memMib->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    }
    lblMib->hide();
    memMib->hide();
    lblNoMib->show();
    resizeDialog(m_baseSize);
}

void DetailMibArea::resizeDialog(QSize size) {
    // setFixedSize sets both the minimum and the maximum, so both are compared, and stepping
    // between rows of the same kind causes no resize.
    if (m_dialog->minimumSize() != size || m_dialog->maximumSize() != size) {
        m_dialog->setFixedSize(size);
    }
}

}  // namespace orv
