// The minute scan and the start-up check: which deadline is announced, and how.
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "SmtpServer.h"

#include <QLabel>
#include <QtTest>

using namespace velmora;
using test::insertDeadline;

namespace {

// Tests DeadlineScan through a ScanStation rebuilt for every test on a fresh TempDatabase. The
// clock is set 50 ms into 10.30 and played sounds are recorded. tick is called directly with that
// minute: it must open one window for each unseen deadline due then for this workstation or for
// everyone, play a single sound, and write nothing. startupCheck gathers missed deadlines into one
// listing window. Deadlines with an address are mailed once their window is up, and mailsSettled
// is awaited before the queue, the window's error memo and the server are checked.
const QString thisPc = QStringLiteral("10.0.0.1");
// The minute every tick is called with. insertDeadline dates its rows on this day unless a
// month-first date is given.
const QDateTime tickMinute(QDate(2026, 12, 10), QTime(10, 30));

} // namespace

class TestScan : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    // The clock is set in init; startupCheck tests move it forward with set.
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    std::unique_ptr<test::ScanStation> m_station;

    // The scan, the windows it opened, their texts, the notice and the dm connection all live in
    // the station.
    DeadlineScan &scan() const { return m_station->scan; }
    const QList<QPointer<Tfrm_msg>> &windows() const { return m_station->windows; }
    // Queue entries come back as '|'-joined lines: text, address, pc, state and a count.
    QStringList queue() const { return test::mailQueueOf(*m_db); }
    QStringList rows() const
    {
        // Ordered by id, so comparisons follow insertion order. Null columns appear as empty
        // fields, like empty ones.
        return test::tableOf(*m_db, QStringLiteral("select scadenza, data, ora, pc, letto, mail from scadenze order by id"));
    }

private Q_SLOTS:
    void init()
    {
        // 50 ms past the minute passed to tick, so the scan's own reading of now falls inside
        // 10.30.
        m_clock = std::make_unique<test::SettableClock>(tickMinute.addMSecs(50));
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
        m_station = std::make_unique<test::ScanStation>(*m_db, thisPc);
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the station, which uses the database, goes
        // before the database, and the clock goes last.
        m_station.reset();
        m_db.reset();
        m_sound.reset();
        m_clock.reset();
    }

    void tick_data()
    {
        QTest::addColumn<QStringList>("sql");
        // Each insertDeadline tuple is text, time, pc, letto and mail.
        QTest::addColumn<QString>("announced");   // the window's text, empty: no window
        QTest::addColumn<bool>("mailMark");

        QTest::newRow("one due") << QStringList{insertDeadline({"Consiglio", "10.30", "tutti", nullptr, ""})} << "Consiglio" << false;
        // An empty letto counts as unseen, the same as null.
        QTest::newRow("letto empty is unseen") << QStringList{insertDeadline({"Generata", "10.30", "tutti", "", ""})} << "Generata" << false;
        // A null pc, like an empty one, targets no workstation, so nothing is announced.
        QTest::newRow("pc null") << QStringList{insertDeadline({"Nessuno", "10.30", nullptr, nullptr, ""})} << "" << false;
        QTest::newRow("pc empty") << QStringList{insertDeadline({"Vuoto", "10.30", "", nullptr, ""})} << "" << false;
        QTest::newRow("another workstation") << QStringList{insertDeadline({"Altrui", "10.30", "10.0.0.2", nullptr, ""})} << "" << false;
        // "10.3" never equals the tick's "10.30", so a time written without its final digit is
        // never announced.
        QTest::newRow("time 9.05 never matches") << QStringList{insertDeadline({"Corta", "10.3", "tutti", nullptr, ""})} << "" << false;
        QTest::newRow("another minute") << QStringList{insertDeadline({"Dopo", "10.31", "tutti", nullptr, ""})} << "" << false;
        // Month first: the day after the tick.
        QTest::newRow("another day") << QStringList{insertDeadline({"Domani", "10.30", "tutti", nullptr, ""}, "12/11/2026")} << "" << false;
        // A non-empty address shows the mail icon in the window; an empty or null mail hides it.
        QTest::newRow("address: mail marker") << QStringList{insertDeadline({"Da inviare", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})}
                                              << "Da inviare" << true;
        QTest::newRow("null mail: no marker") << QStringList{insertDeadline({"Senza", "10.30", "tutti", nullptr, nullptr})} << "Senza" << false;
    }

    void tick()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, announced);
        QFETCH(bool, mailMark);
        m_db->exec(sql);
        const QStringList before = rows();
        scan().tick(tickMinute);
        // Compared row for row, letto included, so announcing marks nothing as seen.
        QCOMPARE(rows(), before);   // the scan writes nothing
        if (announced.isEmpty()) {
            QCOMPARE(windows().size(), 0);
            QVERIFY(m_sound->played().isEmpty());
            return;
        }
        QCOMPARE(windows().size(), 1);
        Tfrm_msg &w = *windows().first();
        QCOMPARE(w.memo_scad_msg->toPlainText(), announced);
        // The window shows the date day first.
        QCOMPARE(w.lbl_data_msg->text(), QStringLiteral("10/12/2026"));
        QCOMPARE(w.lbl_ora_msg->text(), QStringLiteral("10.30"));
        // isVisibleTo checks the icon relative to the window, whatever the window's own state.
        QCOMPARE(w.img_mail->isVisibleTo(&w), mailMark);
        QCOMPARE(m_sound->played().size(), 1);
        QVERIFY(w.isVisible());
    }

    // Two deadlines in one minute (one for everyone, one for this
    // workstation): each one not seen has its window, whatever the other.
    void everyUnseenOneOfTheMinute_data()
    {
        QTest::addColumn<QString>("seenOne");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("none seen") << "" << QStringList{"Primo", "Secondo"};
        QTest::newRow("the first seen") << "Primo" << QStringList{"Secondo"};
        QTest::newRow("the second seen") << "Secondo" << QStringList{"Primo"};
    }

    void everyUnseenOneOfTheMinute()
    {
        QFETCH(QString, seenOne);
        QFETCH(QStringList, announced);
        // Only the named deadline gets letto 'S'. For the first, which is this workstation's own,
        // letto alone marks it seen.
        const QByteArray first = seenOne == QLatin1String("Primo") ? "S" : "";
        const QByteArray second = seenOne == QLatin1String("Secondo") ? "S" : "";
        m_db->exec({insertDeadline({"Primo", "10.30", "10.0.0.1", first.isEmpty() ? nullptr : first.constData(), ""}),
                    insertDeadline({"Secondo", "10.30", "tutti", nullptr, ""})});
        // The second is for everyone, so it also needs a scadenze_viste row for this pc to count
        // as seen here.
        if (!second.isEmpty())
            m_db->exec({QStringLiteral("UPDATE scadenze SET letto='S' WHERE scadenza='Secondo'"),
                        QStringLiteral("INSERT INTO scadenze_viste (id_scadenza, pc) SELECT id, '10.0.0.1' FROM scadenze "
                                       "WHERE scadenza='Secondo'")});
        scan().tick(tickMinute);
        QCOMPARE(m_station->texts(), announced);
        // One sound for the whole minute, whether one window or two opened.
        QCOMPARE(m_sound->played().size(), 1);   // one sound for the minute
        // Each stands clear of the one before.
        if (windows().size() == 2)
            QCOMPARE(windows()[1]->pos() - windows()[0]->pos(), QPoint(24, 24));
    }

    // The mail goes out once the window is on screen; here the settings were
    // never saved, so the window shows the error line once the round tried
    // it, and the mail waits in the queue for the next attempt.
    void mailFailureShownInTheWindow()
    {
        // The fresh database has no saved settings, so the mail step fails on the first required
        // column, smtp.
        m_db->exec({insertDeadline({"Da inviare", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})});
        scan().tick(tickMinute);
        // Waits for the mail round to finish before reading the window and the queue.
        QVERIFY(m_station->mailsSettled());
        QCOMPARE(windows().size(), 1);
        const Tfrm_msg &w = *windows().first();
        QVERIFY(w.memo_errore->isVisibleTo(&w));
        // The error line, then the retry note on its own line.
        QCOMPARE(w.memo_errore->toPlainText(),
                 QStringLiteral("ERRORE INVIO MAIL: Parametro di invio mail non impostato: smtp\n") + MailQueue::retryNote());
        // Still waiting after one attempt, with the count at 1.
        QCOMPARE(queue(), QStringList{QStringLiteral("Da inviare|preside@scuola.example|10.0.0.1|in attesa|1")});
    }

    void mailedWithTheWindow()
    {
        test::SmtpServer server;
        // The doubled apostrophe is SQL escaping; the queue line shows the text stored with a
        // single one.
        m_db->exec({test::mailSettings(server.port(), server.setup().user, server.setup().password),
                    insertDeadline({"Consiglio d''istituto", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})});
        scan().tick(tickMinute);
        QVERIFY(m_station->mailsSettled());
        QCOMPARE(windows().size(), 1);
        // On success the error memo holds a sent line instead of an error.
        QCOMPARE(windows().first()->memo_errore->toPlainText(), QStringLiteral("MAIL: inviata a preside@scuola.example"));
        const QList<test::ReceivedMail> mails = server.messages();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().to, QStringList{QStringLiteral("preside@scuola.example")});
        QVERIFY(mails.first().raw.contains("Subject: AVVISO/SCADENZA"));
        QCOMPARE(queue(), QStringList{QStringLiteral("Consiglio d'istituto|preside@scuola.example|10.0.0.1|inviata|1")});
        // withClose wraps the sentence in the same close-link markup the mail step test spells
        // out.
        QCOMPARE(m_station->notice.text(), PopupNotice::withClose(QStringLiteral("E' stata inviata una scadenza alla mail: "
                                                                         "preside@scuola.example")));
    }

    // Two and fifty deadlines in one minute, each with an address: every one
    // announced, every one mailed once.
    void manyInOneMinute_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("fifty") << 50;
    }

    void manyInOneMinute()
    {
        QFETCH(int, count);
        test::SmtpServer server;
        QStringList sql{test::mailSettings(server.port(), server.setup().user, server.setup().password)};
        QStringList expected;
        QSet<QString> addresses;
        for (int i = 0; i < count; ++i) {
            // Up to this workstation's and everyone's, at one time the key allows only two a minute.
            const QByteArray text = QStringLiteral("Scadenza %1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
            const QByteArray address = QStringLiteral("ufficio%1@scuola.example").arg(i).toUtf8();
            // Odd i goes to everyone and even i to this workstation, the two targets the key
            // allows once each in a minute.
            const QByteArray pc = i % 2 ? "tutti" : "10.0.0.1";
            sql << insertDeadline({text.constData(), "10.30", pc.constData(), nullptr, address.constData()});
            expected << QString::fromUtf8(text);
            addresses << QString::fromUtf8(address);
        }
        // Fifty in one minute: a database older than the key of date, time
        // and workstation, which could not take it.
        if (count > 2)
            m_db->exec({QStringLiteral("ALTER TABLE scadenze DROP CONSTRAINT uq_scadenze")});
        // All rows go in through one exec, after the key is dropped for the fifty-row case.
        m_db->exec(sql);
        scan().tick(tickMinute);
        QVERIFY(m_station->mailsSettled());
        QStringList shown = m_station->texts();
        // Sorted because only the set of windows is checked, not their order.
        shown.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(m_sound->played().size(), 1);
        const QList<test::ReceivedMail> mails = server.messages();
        QSet<QString> mailed;
        for (const test::ReceivedMail &m : mails)
            mailed << m.to.value(0);
        // Counting the messages and the distinct first recipients together proves each address was
        // mailed exactly once.
        QCOMPARE(mails.size(), count);
        QCOMPARE(mailed, addresses);
        // Every queue entry is marked sent with a count of 1.
        QCOMPARE(queue().filter(QStringLiteral("|inviata|1")).size(), count);
    }

    // While the mail goes out and its notice slides in, another event
    // reopens the calendar list, which moves it to its first row: the window
    // still holds the deadline that fell due, and marking it seen writes
    // that row only.
    void copyTakenBeforeTheMailStep()
    {
        test::SmtpServer server;
        // An earlier deadline on the same day comes first in the list, so a reopened dataset moves
        // to a row other than the one that fell due.
        m_db->exec({test::mailSettings(server.port(), server.setup().user, server.setup().password),
                    insertDeadline({"Prima del giorno", "08.00", "tutti", nullptr, ""}),
                    insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})});
        bool reopened = false;
        // A zero-delay timer fires on the next event-loop pass, which comes while the tick's mail
        // step and its notice are running.
        QTimer::singleShot(0, this, [&] {
            m_station->dm->reopen(m_station->dm->t_sca_timer);
            reopened = true;
        });
        scan().tick(tickMinute);
        QVERIFY(m_station->mailsSettled());
        // Confirms the reopen really happened inside the step, not after it.
        QVERIFY(reopened);
        QCOMPARE(windows().size(), 1);
        Tfrm_msg &w = *windows().first();
        QCOMPARE(w.memo_scad_msg->toPlainText(), QStringLiteral("Consiglio"));
        QCOMPARE(w.lbl_ora_msg->text(), QStringLiteral("10.30"));
        QCOMPARE(w.lbl_pc_msg->text(), QStringLiteral("10.0.0.1"));
        // Marking the window seen has to write the row it copied, not the row the dataset now
        // points at.
        w.v_letto->trigger();
        QCOMPARE(rows(), (QStringList{QStringLiteral("Prima del giorno|2026-12-10|08.00|tutti||"),
                                      QStringLiteral("Consiglio|2026-12-10|10.30|10.0.0.1|S|preside@scuola.example")}));
    }

    void noAddressNoMailStep()
    {
        m_db->exec({insertDeadline({"Senza", "10.30", "10.0.0.1", nullptr, ""})});
        scan().tick(tickMinute);
        QCOMPARE(windows().size(), 1);
        // With no address, the error memo stays hidden and empty, and nothing is queued.
        QVERIFY(!windows().first()->memo_errore->isVisibleTo(windows().first()));
        QVERIFY(windows().first()->memo_errore->toPlainText().isEmpty());
        QCOMPARE(queue(), QStringList{});
    }

    void unreachableDatabaseIsSilent()
    {
        m_db->exec({insertDeadline({"Consiglio", "10.30", "tutti", nullptr, ""})});
        // The station's connection is dropped before the tick.
        m_station->dm->disconnect();
        // Nothing is scripted: the tick must open no dialog and no window while the database is
        // unreachable.
        test::ScriptedDialogs d;
        scan().tick(tickMinute);
        VERIFY_DIALOGS_DONE(d);
        QCOMPARE(windows().size(), 0);
    }

    void startupCheck_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("listed");
        // Yesterday's unseen deadline is listed; today's 11.00 is still ahead and is left out.
        QTest::newRow("yesterday unseen, today later")
            << QStringList{insertDeadline({"Ieri", "16.00", "10.0.0.1", nullptr, ""}, "12/09/2026"), insertDeadline({"Più tardi", "11.00", "tutti", nullptr, ""})}
            << "- Ieri  DATA: 09/12/2026  ORA: 16.00";
        // At 10.30 and 20 seconds, a deadline of 10.30 is already past. "Vista" is this
        // workstation's own and already seen, so it is left out.
        QTest::newRow("this minute counts as past")
            << QStringList{insertDeadline({"Adesso", "10.30", "tutti", nullptr, ""}), insertDeadline({"Vista", "09.00", "10.0.0.1", "S", ""})}
            << "- Adesso  DATA: 10/12/2026  ORA: 10.30";
        // For everyone, only this workstation's own mark counts: seen by an
        // older copy (letto alone) or by another workstation, it is listed here.
        QTest::newRow("for everyone, seen elsewhere")
            << QStringList{insertDeadline({"Collegio", "09.00", "tutti", "S", ""}), insertDeadline({"Riunione", "09.30", "tutti", "S", ""}),
                           insertDeadline({"Vista qui", "10.00", "tutti", "S", ""}),
                           QStringLiteral("INSERT INTO scadenze_viste SELECT id, '10.0.0.2' FROM scadenze WHERE scadenza='Riunione'"),
                           QStringLiteral("INSERT INTO scadenze_viste SELECT id, '10.0.0.1' FROM scadenze WHERE scadenza='Vista qui'")}
            << "- Collegio  DATA: 10/12/2026  ORA: 09.00\n- Riunione  DATA: 10/12/2026  ORA: 09.30";
        // Nothing past for this workstation: one deadline is still ahead, and yesterday's belongs
        // to another pc.
        QTest::newRow("nothing past") << QStringList{insertDeadline({"Più tardi", "11.00", "tutti", nullptr, ""}),
                                                     insertDeadline({"Altrui", "09.00", "10.0.0.2", nullptr, ""}, "12/09/2026")}
                                      << "";
    }

    void startupCheck()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, listed);
        m_db->exec(sql);
        // 20 seconds into the tick's minute, the same moment for every row.
        m_clock->set(tickMinute.addSecs(20));
        scan().startupCheck();
        if (listed.isEmpty()) {
            QCOMPARE(windows().size(), 0);
            return;
        }
        QCOMPARE(windows().size(), 1);
        const Tfrm_msg &w = *windows().first();
        // The label marking a window as a list of missed deadlines.
        QVERIFY(w.lbl_sca_old->isVisibleTo(&w));
        QCOMPARE(w.memo_scad_msg->toPlainText(), listed);
        // The check writes no letto. The rows marked S are exactly those inserted with 'S': three
        // of each in the seen-elsewhere row.
        QCOMPARE(rows().filter(QStringLiteral("|S|")).size(), sql.join(QString()).count(QStringLiteral("'S'")));
    }

    // After a lost connection the check runs again. A list of what was
    // already listed does not come back; a deadline whose minute came while
    // the connection was down does, in place of the window still open.
    void checkAfterLostConnection()
    {
        m_db->exec({insertDeadline({"Ieri", "16.00", "10.0.0.1", nullptr, ""}, "12/09/2026")});
        m_clock->set(tickMinute.addSecs(20));
        // The first check lists yesterday's deadline in one window.
        scan().startupCheck();
        QCOMPARE(windows().size(), 1);
        const QPointer<Tfrm_msg> first = windows().first();
        m_clock->set(tickMinute.addSecs(60));
        // A tick at 10.31 with nothing due opens nothing.
        scan().tick(tickMinute.addSecs(60));

        // Down from 10.32 to 10.40: reconnected, nothing new was missed.
        m_clock->set(tickMinute.addSecs(10 * 60 + 5));
        // At 10.40 and 5 seconds there is nothing past that was not listed already, so the first
        // window stays and no new one opens.
        scan().startupCheck();
        QCOMPARE(windows().size(), 1);
        QVERIFY(first && first->isVisible());

        // Down again, and a deadline of 10.45 went by meanwhile.
        m_db->exec({insertDeadline({"Durante", "10.45", "tutti", nullptr, ""})});
        // At 10.50 the 10.45 deadline has gone by unlisted, so a new list of both replaces the
        // first window.
        m_clock->set(tickMinute.addSecs(20 * 60));
        scan().startupCheck();
        QCOMPARE(windows().size(), 2);
        // The QPointer clears only once the window is actually deleted, which may take event-loop
        // passes, hence QTRY_VERIFY.
        QTRY_VERIFY(!first);   // closed, and gone
        QCOMPARE(windows().last()->memo_scad_msg->toPlainText(),
                 QStringLiteral("- Ieri  DATA: 09/12/2026  ORA: 16.00\n- Durante  DATA: 10/12/2026  ORA: 10.45"));
    }
};

// QTEST_MAIN creates the application object the windows need and runs init and cleanup around each
// test.
QTEST_MAIN(TestScan)
#include "test_scan.moc"
