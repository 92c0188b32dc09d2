#pragma once

#include "alarms/AlarmDeadline.h"
#include "alarms/MailOutcome.h"

#include <QWidget>

#include <exception>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace velmora {

namespace fb {
class ResultSet;
}

class RunningText;
class SnoozePanel;
class Tdm;

// A deadline to announce, with whether it carries an address.
struct DueAlarm {
    AlarmDeadline deadline;
    bool mailMarker = false;
};

// The alarm window: a due deadline, to mark seen, delete, propose again
// later or ignore; or, in its second mode, the past unseen deadlines found at
// connection, to mark seen together. Each announcement opens a new one.
class Tfrm_msg : public QWidget {
    Q_OBJECT
public:
    // Builds the window without showing it: the first instance that start-up
    // makes stays so.
    explicit Tfrm_msg(Tdm &dm, QWidget *parent = nullptr);

    // A new window, destroyed when closed, that plays the alarm sound to its
    // end and then shows the deadline.
    static Tfrm_msg *openDeadline(Tdm &dm, const AlarmDeadline &d, bool mailMarker);
    // A window for each deadline due together: the sound plays once, then
    // they come on screen, each a little below and to the right of the one
    // before, so that none hides another.
    static QList<Tfrm_msg *> openDeadlines(Tdm &dm, const QList<DueAlarm> &due);
    // Likewise, listing every row of the set (columns data, ora, scadenza).
    static Tfrm_msg *openPast(Tdm &dm, const fb::ResultSet &rows);

    // What became of a mail of the window's deadlines, in the field at the
    // bottom: its line takes the place of the one it had.
    void showMailOutcome(const MailOutcome &outcome);
    // The rows of the alarm log that this window's answer goes to.
    void answersTo(const QStringList &logKeys) { m_logKeys = logKeys; }

    RunningText *RunningText1;
    QLabel *lbl_ldata;
    QLabel *lbl_lora;
    QLabel *lbl_data_msg;
    QLabel *lbl_ora_msg;
    QLabel *lbl_sca_old;
    QLabel *img_mail;
    QToolButton *sbt_menu;
    SnoozePanel *pnl_riproponi;
    QPlainTextEdit *memo_scad_msg;
    QFrame *pnl_letti;
    QToolButton *sbt_lettii;
    QPlainTextEdit *memo_errore;
    QLabel *lbl_id_msg;
    QLabel *lbl_pc_msg;
    QLabel *lbl_giorni;
    QLabel *lbl_minuti;
    QLabel *lbl_ore;

    QMenu *pop_menu;
    QAction *Ignoramessaggio1;
    QAction *v_letto;
    QAction *Eliminamessaggio1;
    QAction *Riproponidomani1;

Q_SIGNALS:
    // t_sca, t_sca_gg and t_sca_timer were read again: the grids follow.
    void listsReloaded();

protected:
    // Not while one of its actions runs: see Busy.
    void closeEvent(QCloseEvent *event) override;
    // Dragging the window's own surface moves it: it has no usable title bar.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // While one of the window's actions runs (its boxes open over it, their
    // events going on), the window stays: a close asked meanwhile, by the
    // action itself or by the scan putting a new list in its place, comes
    // when the action ends. Its boxes belong to it.
    class Busy;

    // A new window of an announcement, destroyed when it closes.
    static Tfrm_msg *announcement(Tdm &dm);
    // The copy of the deadline that every action works on.
    AlarmDeadline held() const;
    void buildMenu();
    void layOut();
    void fillDeadline(const AlarmDeadline &d, bool mailMarker);
    void fillPast(const fb::ResultSet &rows);
    // The sound to its end, then the window on screen.
    void appear();
    // On screen, centred, or moved on by the place given among windows
    // that come together.
    void comeOnScreen(int place);
    void showMenu();

    void markSeen();
    void remove();
    void snooze();
    void markPastSeen();

    // Writes an answer while the row still is what the window shows. A
    // refusal (a lock held elsewhere, a lost connection) keeps the window
    // open, saying who holds the row; otherwise the lists are read again,
    // the user is told when the row had changed or gone, and the window
    // closes.
    void store(const QString &refused, const QStringList &statements, const QString &generalList,
               const QString &whenGone, const QString &answer);
    // The answer, in the alarm log; a window closed without one says so.
    void logAnswer(const QString &answer);
    // The action's own words, who holds the row when it is known, and that
    // the window stays.
    QString refusal(const QString &words, const std::exception &e);
    // Nothing was written: what the row says now, or whenGone when it
    // went. True when it went.
    bool tellWhatBecameOfIt(const QString &whenGone);
    void reloadLists(const QString &generalList);

    Tdm &m_dm;
    // Where the pointer holds the window while it is dragged.
    std::optional<QPoint> m_grip;
    // The deadline's text as stored: the text box turns CR LF into LF and
    // non-breaking spaces into spaces, and what the answers name must not change.
    QString m_storedText;
    MailLines m_mailLines;
    QStringList m_logKeys;       // not answered yet
    int m_busy = 0;              // actions running
    bool m_closeAsked = false;   // while busy
};

} // namespace velmora
