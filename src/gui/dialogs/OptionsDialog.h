// The options dialog: the session timeout and retry count that later queries
// open their sessions with.
#pragma once

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

#include "QuerySettings.h"

namespace orv {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `settings` (the timeout and retries in use).
    OptionsDialog(QWidget* owner, const QuerySettings& settings);

    // The positions of the two up-downs: 16-bit signed numbers.
    std::int16_t timeOutPosition() const;
    std::int16_t retriesPosition() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepareToShow();

    // The settings shown when the dialog opens.
    QuerySettings m_settings;

    // The dialog's parts; their object names are the layout's. Each edit box and its
    // up-down are one spin box: its text is the edit box (read-only, only the
    // arrows and the Up and Down keys change it), its value the position.
    QGroupBox* m_settingsGroup = nullptr;
    QLabel* m_timeOutLabel = nullptr;
    QSpinBox* m_timeOutBox = nullptr;
    QLabel* m_retriesLabel = nullptr;
    QSpinBox* m_retriesBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace orv
