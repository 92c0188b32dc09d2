#pragma once

#include "Servers.h"
#include "TempDatabase.h"
#include "alarms/Fmsg.h"
#include "alarms/MailQueue.h"
#include "alarms/Scan.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "widgets/PopupNotice.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

// Sets `connection` to the database through the server on loopback, or
// ends the test function as VELMORA_SERVER_OR_SKIP does.
#define VELMORA_THROUGH_SERVER_OR_SKIP(db, connection)                                 \
    {                                                                                  \
        VELMORA_SERVER_OR_SKIP(onLoopback);                                            \
        Q_UNUSED(onLoopback);                                                          \
        (connection) = (db).throughServer();                                           \
    }

namespace velmora::test {

// A deadline as a test writes it; nullptr stands for null.
struct DeadlineRow {
    const char *text;
    const char *time;
    const char *pc;
    const char *letto;
    const char *mail;
};

// Its INSERT, dated as the server reads 'mm/dd/yyyy'.
inline QString insertDeadline(const DeadlineRow &r, const char *date = "12/10/2026")
{
    auto text = [](const char *v) { return v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : QStringLiteral("NULL"); };
    return QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, letto, mail) VALUES ('%1', '%2', %3, %4, %5, %6)")
        .arg(QString::fromLatin1(date), QString::fromLatin1(r.time), text(r.text), text(r.pc), text(r.letto), text(r.mail));
}

// Each row of the statement as its cells joined by "|", read through an
// attachment of its own (through the server when a connection is given).
inline QStringList tableOf(const TempDatabase &db, const QString &sql, const QString &connection = {})
{
    const auto dm = db.connect(QStringLiteral("reader"), connection);
    dm->open(dm->t_sca, sql);
    QStringList out;
    for (int r = 0; r < dm->t_sca.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < dm->t_sca.columnCount(); ++c)
            cells << dm->t_sca.value(r, c).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The mail queue as "scadenza|mail|pc|stato|tentativi", oldest first.
inline QStringList mailQueueOf(const TempDatabase &db, const QString &connection = {})
{
    return tableOf(db, QStringLiteral("select scadenza, mail, pc, stato, tentativi from invii_mail order by id"),
                   connection);
}

// The settings row naming the SMTP server of the tests on this port, which
// offers no TLS: sending in clear is allowed.
inline QString mailSettings(int port, const QString &user, const QString &password)
{
    return QStringLiteral("UPDATE parametri SET smtp='127.0.0.1', porta_smtp='%1', user_name='%2', pw='%3',"
                          " mail_mitt='segreteria@scuola.example', nome_mitt='Segreteria', oggetto=NULL,"
                          " msg_inizio='Promemoria:', msg_fine='Velmora', invio_in_chiaro='S'")
        .arg(port)
        .arg(user, password);
}

// One workstation's scan as the connection leaves it: upgraded, its
// calendar list open, its mail queue and notice; every window it opens is
// kept, and closed with it (a test may also be told of it); the ticks that
// read its lists again are counted.
struct ScanStation {
    std::unique_ptr<Tdm> dm;
    PopupNotice notice;
    MailQueue mails;
    DeadlineScan scan;
    QList<QPointer<Tfrm_msg>> windows;
    std::function<void(Tfrm_msg &)> alsoOpened;
    int rereads = 0;

    ScanStation(const TempDatabase &db, const QString &key, const QString &connection = {})
        : dm(prepared(db, key, connection)), mails(*dm, notice), scan(*dm, mails, [this](Tfrm_msg &w) {
              windows << &w;
              if (alsoOpened)
                  alsoOpened(w);
          }, [this] { ++rereads; })
    {
    }
    ~ScanStation()
    {
        for (const QPointer<Tfrm_msg> &w : windows)
            delete w.data();
    }
    ScanStation(const ScanStation &) = delete;
    ScanStation &operator=(const ScanStation &) = delete;

    // Waits until the queue's rounds are over: the mails went, or failed.
    bool mailsSettled(int timeoutMs = 90000)
    {
        return QTest::qWaitFor([this] { return mails.idle(); }, timeoutMs);
    }

    // The texts of the windows opened, in their order (a list window's lines too).
    QStringList texts() const
    {
        QStringList out;
        for (const QPointer<Tfrm_msg> &w : windows)
            out << (w ? w->memo_scad_msg->toPlainText() : QStringLiteral("(closed)"));
        return out;
    }

private:
    static std::unique_ptr<Tdm> prepared(const TempDatabase &db, const QString &key, const QString &connection)
    {
        auto dm = db.connect(key, connection);
        upgradeOnConnect(*dm);
        dm->open(dm->t_sca_timer, sql::generalList(*dm));
        return dm;
    }
};

} // namespace velmora::test
