#pragma once

#include "db/DailyCopy.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class QLabel;

namespace velmora {

class JobThread;
class Tdm;
namespace maintenance {
class ServiceTurn;
}

// The daily copy on the workstation that holds the database: at the first
// minute on or after the set time, the day's copy is made and checked in the
// background, without a window; the oldest daily copies past the number kept
// go. A copy that fails is told in the status bar and tried again at the
// first minute an hour later.
class DailyCopyTimer : public QObject {
    Q_OBJECT
public:
    DailyCopyTimer(Tdm &dm, QLabel &status, QObject *parent = nullptr);
    ~DailyCopyTimer() override;

    // Each minute of the scan.
    void minute(const QDateTime &now);
    bool running() const { return m_job != nullptr; }

Q_SIGNALS:
    // The copy of the day ended, made or not.
    void ended();

private:
    void start(const QDateTime &now, const dailyCopy::Settings &settings);
    void finished();
    void fail(const QString &why);
    // The status bar's line, with the whole text in its tooltip.
    void show(const QString &line, const QString &whole);

    Tdm &m_dm;
    QLabel &m_status;
    JobThread *m_job = nullptr;   // a child while the copy runs
    std::unique_ptr<maintenance::ServiceTurn> m_turn;
    QString m_folder;
    QString m_name;
    QDateTime m_startedAt;
    QDateTime m_failedAt;
    int m_keep = 0;
};

} // namespace velmora
