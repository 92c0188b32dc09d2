#pragma once

#include "fb/ResultSet.h"

#include <QWidget>

class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class DataGrid;
class Tdm;

// A page of a log: its rows in a titled grid, with "Aggiorna" to read them
// again and "Esci", which the main window connects to its closing.
class LogPage : public QWidget {
    Q_OBJECT
public:
    // The grid lets go of the log before the log is gone.
    ~LogPage() override;

    // Before the page is shown: reads the log. False, after the
    // not-connected warning, when the page is not to be shown.
    bool open();
    // The log read again, while the page is on screen.
    void refresh();

    QGroupBox *group() const { return m_group; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *exitButton() const { return m_exit; }

protected:
    // The objectNames of the page's parts.
    struct Names {
        const char *group;
        const char *grid;
        const char *refresh;
        const char *exit;
    };
    LogPage(Tdm &dm, const QString &title, const Names &names, QWidget *parent);
    // The statement that reads the log as the page shows it now.
    virtual QString statement() const = 0;
    // Where a page puts what it shows above the grid.
    QVBoxLayout *groupLayout() const { return m_layout; }
    // Reads the log; the grid follows, also when reading fails.
    void read();

    Tdm &m_dm;

private:
    fb::ResultSet m_log;   // a set of its own: the data module's sets are the pages' lists
    QGroupBox *m_group;
    DataGrid *m_grid;
    QPushButton *m_refresh;
    QPushButton *m_exit;
    QVBoxLayout *m_layout;
};

} // namespace velmora
