#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

class Tdm;

// "Registro avvisi": one row of the table avvisi each time this workstation
// shows a deadline, with how it was shown and, once there is one, the
// user's answer. Writing it never holds an alarm up: a row the database
// does not take now waits in memory, in order, and goes at the next write
// or the next connection.
class AlarmLog {
public:
    // How a deadline came on screen.
    enum class Way { OnTime, Skipped, AtStart };
    // A deadline as it was shown: its id and moment, and its text.
    struct Deadline {
        qint64 id = 0;
        QDate date;
        QString time;   // hh.mm
        QString text;
    };

    explicit AlarmLog(Tdm &dm);
    ~AlarmLog();
    AlarmLog(const AlarmLog &) = delete;
    AlarmLog &operator=(const AlarmLog &) = delete;

    // Rows for deadlines shown together now (one window, or windows that
    // came together); returns their key, for the answer.
    QString shown(const QList<Deadline> &deadlines, Way way);
    // The answer to rows shown; rows answered already keep theirs.
    void answered(const QStringList &keys, const QString &answer);
    // Rows still shown and unanswered when the program ends.
    void closeUnanswered();
    // Writes what waits, and once a day lets go of the rows older than
    // keptDays. Quiet: what the database refuses waits again.
    void flush();
    // "Avvisati: ..." for a deadline of everyone: each workstation that
    // showed it, the first time, with its latest answer. Empty when it
    // cannot be read.
    QString warned(qint64 deadlineId);
    // Rows waiting for the database, and answers for rows written.
    int waiting() const;

    // The answers, as the log says them.
    static QString seen();
    static QString deleted();
    static QString ignored();
    static QString closedUnanswered();
    static QString snoozedTo(const QString &date, const QString &time);
    static QString wayText(Way way);
    static constexpr int keptDays = 400;

private:
    // Deadlines shown together: their rows share a key, each row's key
    // being the group's followed by "/" and its place, so that one
    // statement answers a list of thousands.
    struct Group {
        QString key;
        QList<Deadline> deadlines;
        QString pc;
        QDateTime at;
        Way way = Way::OnTime;
        QString answer;
        QDateTime answeredAt;
        bool written = false;   // the rows are in the table: only the answer waits
    };
    // True when the statements went, or the database refused them for good
    // (rows already there); false when they must wait.
    bool write(const QStringList &statements);
    QStringList insertOf(const Group &group) const;
    static QString answerOf(const Group &group);
    void cleanOld();

    Tdm &m_dm;
    QList<Group> m_waiting;
    QSet<QString> m_open;   // shown here, not answered yet
    QDate m_cleaned;
};

} // namespace velmora
