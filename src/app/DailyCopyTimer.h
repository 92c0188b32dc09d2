#pragma once

#include "db/DailyCopy.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class QLabel;

namespace velmora {

class JobThread;
class PopupNotice;
class Tdm;
namespace maintenance {
class CopyReport;
class ServiceTurn;
}

// The daily copy on the workstation that holds the database: at the first
// minute on or after the set time, the day's copy is made and checked in the
// background, without a window, under a name of its own; the oldest daily
// copies past the number kept go. A copy that fails is tried again at the
// first minute an hour later (the next day's time when that falls on the
// next day), and is seen: the status bar and the tray icon's tooltip say
// so, and once a day the notice rises and a mail goes to the institution's
// address.
class DailyCopyTimer : public QObject {
    Q_OBJECT
public:
    DailyCopyTimer(Tdm &dm, QLabel &status, PopupNotice &notice, QObject *parent = nullptr);
    ~DailyCopyTimer() override;

    // Each minute of the scan.
    void minute(const QDateTime &now);
    bool running() const { return m_job != nullptr; }
    // What the tray icon's tooltip says of the daily copies: the last good
    // one, or the failure, when the next attempt comes and the last good
    // one. Empty where no daily copy is made, or none is known yet.
    QString trayLine() const;

Q_SIGNALS:
    // The copy of the day ended, made or not.
    void ended();
    // trayLine() has changed.
    void stateChanged();

private:
    bool here() const;
    void start(const QDateTime &now, const dailyCopy::Settings &settings);
    void finished();
    void fail(const QString &why);
    // The status bar's line, with the whole text in its tooltip.
    void show(const QString &line, const QString &whole);
    // "alle 14.00", or "il 10/12/2024 alle 13.00" when it is another day's.
    QString nextAttempt() const;
    QString lastGood() const;
    std::optional<dailyCopy::Entry> newestKnown() const;
    // The notice and the mail of a failure, once a day.
    void tell(const QString &text);
    void mailOffice(const QString &text);
    void mailed();

    Tdm &m_dm;
    QLabel &m_status;
    PopupNotice &m_notice;
    JobThread *m_job = nullptr;    // a child while the copy runs
    JobThread *m_mail = nullptr;   // a child while the mail of a failure goes
    std::unique_ptr<maintenance::ServiceTurn> m_turn;
    std::shared_ptr<maintenance::CopyReport> m_report;
    QString m_folder;
    QString m_name;
    QDateTime m_startedAt;
    QDateTime m_failedAt;
    QDate m_toldOn;   // the day a failure was last told
    dailyCopy::Settings m_settings;
    mutable std::optional<dailyCopy::Entry> m_newest;   // the newest daily copy last seen
};

} // namespace velmora
