// The results file as a feature of the main window: the Save and Save As
// commands and the current file's name.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace orv {

class CommandSet;
class ResultModel;

class ResultsFileCommands : public QObject {
    Q_OBJECT
public:
    // Save and Save As write the rows of `results`; they are enabled while
    // `maySave` says so (not while a query is busy).
    ResultsFileCommands(CommandSet& commands, std::function<bool()> maySave, ResultModel* results,
                        QWidget* window);

    // The commands, for their menu places.
    QAction* saveCommand() const { return m_save; }
    QAction* saveAsCommand() const { return m_saveAs; }

    // The current results file, empty until the first save.
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }

private:
    void save();
    void saveAs();
    void writeResults(const QString& fileName);

    CommandSet& m_commands;
    ResultModel* m_results;
    QWidget* m_window;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QString m_fileName;
};

}  // namespace orv
