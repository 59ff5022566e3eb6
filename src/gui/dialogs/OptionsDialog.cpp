#include "dialogs/OptionsDialog.h"

#include <algorithm>

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include "QuerySettings.h"
#include "widgets/WindowUtil.h"

namespace orv {

namespace {

// An up-down steps by its increment with its arrows and the Up and Down keys
// only: the wheel and Page Up/Down are left out.
class ArrowStepsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A read-only edit box with its up-down control attached to its right edge.
QSpinBox* newUpDownEdit(QWidget* parent, const char* name, int minimum, int maximum, int increment,
                        int maxLength) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setSingleStep(increment);
    box->setValue(minimum);
    box->setWrapping(false);
    box->setGroupSeparatorShown(false);
    box->setAccelerated(false);
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    box->setFocusPolicy(Qt::StrongFocus);
    // Typing is blocked in the text alone: a read-only spin box would not step either.
    auto* edit = box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    edit->setReadOnly(true);
    edit->setMaxLength(maxLength);
    box->installEventFilter(new ArrowStepsOnly(box));
    return box;
}

QLabel* newLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    nameByLabel(label, buddy);
    return label;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(true);
    return button;
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* owner, const QuerySettings& settings)
    : QDialog(owner), m_settings(settings) {
    setObjectName(QStringLiteral("OptForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Options"));
    setFont(windowFont());
    setSizeGripEnabled(false);

    m_settingsGroup = new QGroupBox(QStringLiteral("SnmpMgrOpen settings"), this);
    m_settingsGroup->setObjectName(QStringLiteral("GroupBox"));
    m_timeOutBox = newUpDownEdit(m_settingsGroup, "edtTimeOut", 1000, 32000, 1000, 5);
    m_retriesBox = newUpDownEdit(m_settingsGroup, "edtRetries", 1, 9, 1, 1);
    m_timeOutLabel = newLabel(m_settingsGroup, "Label1",
                              QStringLiteral("Communication &timeout (ms): "), m_timeOutBox);
    m_retriesLabel = newLabel(m_settingsGroup, "Label2",
                              QStringLiteral("Communication &retry count:"), m_retriesBox);
    m_okButton = newButton(this, "btnOK", QStringLiteral("OK"));
    m_cancelButton = newButton(this, "btnCancel", QStringLiteral("Cancel"));

    // The layout gives the labels 137 pixels, 4 short of the edit boxes. A
    // desktop font that needs more widens the dialog by the difference: the
    // edit boxes, the group box's right edge and the buttons move right.
    const int labelRoom = 137;
    const int extra = std::max({0, m_timeOutLabel->sizeHint().width() - labelRoom,
                                m_retriesLabel->sizeHint().width() - labelRoom});
    setFixedSize(265 + extra, 145);
    m_settingsGroup->setGeometry(8, 8, 249 + extra, 95);
    auto fit = [](QLabel* label, int left, int top, int width) {
        const QSize text = label->sizeHint();
        label->setGeometry(left, top, std::max(width, text.width()), std::max(13, text.height()));
    };
    fit(m_timeOutLabel, 16, 26, 137);
    fit(m_retriesLabel, 16, 61, 128);
    // Each edit box (60 wide) with its up-down (15 wide) attached to its right.
    m_timeOutBox->setGeometry(157 + extra, 22, 60 + 15, 21);
    m_retriesBox->setGeometry(157 + extra, 57, 60 + 15, 21);
    m_okButton->setGeometry(102 + extra, 112, 75, 25);
    m_cancelButton->setGeometry(182 + extra, 112, 75, 25);

    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_timeOutBox, m_retriesBox);
    setTabOrder(m_retriesBox, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    m_timeOutBox->setFocus();
}

std::int16_t OptionsDialog::timeOutPosition() const {
    return static_cast<std::int16_t>(m_timeOutBox->value());
}

std::int16_t OptionsDialog::retriesPosition() const {
    return static_cast<std::int16_t>(m_retriesBox->value());
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    centerOverOwner(this, parentWidget());
    prepareToShow();
}

void OptionsDialog::prepareToShow() {
    // A position is 16 bits wide: the setting's low half, read with its sign.
    // The spin box keeps it within its range (the nearer bound).
    auto position = [](std::int32_t setting) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(setting & 0xFFFF));
    };
    m_timeOutBox->setValue(position(m_settings.timeOut));
    m_retriesBox->setValue(position(m_settings.retries));
    m_timeOutBox->setFocus();
}

}  // namespace orv
