// The confirmation of a Set, shown before anything is sent: the agent, and
// for each object its name, its value now (read just before) and the new
// value. Send goes on; Cancel (or Esc) sends nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

#include "set/SetOperation.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace orv {

class SetConfirmDialog : public QDialog {
    Q_OBJECT
public:
    // `nowValues` has one text per item.
    SetConfirmDialog(QWidget* owner, const QString& agent, const std::vector<SetItem>& items,
                     const QStringList& nowValues);

    QTableWidget* table() const { return m_table; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_question = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace orv
