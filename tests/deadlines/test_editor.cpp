// The deadline editor: its check chains, and what reaches the database.
#include "BoxWatch.h"
#include "Script.h"
#include "PageFixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Each expected box text is the dialog kind, a colon and the message, as the scripted dialogs
// record it. These constants are the warnings and questions that the insert and change checks can
// raise, shared by several tables below.
const QString dataMancanti = QStringLiteral("warning: Dati mancanti!");
const QString pastDate = QStringLiteral("warning: La data di scadenza non può essere inferiore alla data di oggi!!");
const QString pastTime = QStringLiteral("warning: L'ora di scadenza non può essere inferiore a data/ora di oggi!!");
const QString noAddressee = QStringLiteral("warning: Per le scadenze da inviare a mezzo mail è necessario scegliere il computer su cui visualizzare l'avviso di avvenuto invio!");
const QString noSettings = QStringLiteral("warning: Per inviare una scadenza via mail è necessario \"Configurare invio mail\" dalla tendina Parametri!");
const QString badAddress = QStringLiteral("warning: La mail digitata risulta errata!");
const QString holiday = QStringLiteral("question: Il giorno risulta essere festivo, confermare ugualmente?");
const QString confirmInsert = QStringLiteral("question: Confermi INSERIMENTO?");
const QString confirmChange = QStringLiteral("question: Confermi MODIFICA?");

// Builds the question shown before storing a deadline that has a mail address. The address is
// quoted exactly as typed, surrounding blanks included, and last carries the insert or change
// wording that ends the question.
QString mailQuestion(const QString &address, const QString &last)
{
    return QStringLiteral("question: La scadenza verrà inviata alla mail \"") + address
           + QStringLiteral("\"\nVerificare attentamente tale indirizzo per assicurarsi che l'invio vada a buon fine...\n") + last;
}

} // namespace

// Each test slot builds its own temporary database through prepare, opens Workstation windows on
// it, and answers their dialogs from a script. It then compares the dialog texts and the deadline
// rows against the expected ones.
class TestEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // A new clock is made in init for every test. The editor's time checks follow it, which is why
    // momentPassedWhileConfirming can change their outcome by moving it while a box is open.
    std::unique_ptr<SettableClock> m_clock;

    // Seeds two client workstations and one holiday, then adds the caller's deadline rows.
    // Settings are completed only when asked to.
    void prepare(bool settings, const QStringList &existing)
    {
        m_db = std::make_unique<TempDatabase>();
        m_db->exec({QStringLiteral("INSERT INTO client (utente, pc) VALUES ('Anna', '10.0.0.1')"),
                    QStringLiteral("INSERT INTO client (utente, pc) VALUES ('Bruno', '10.0.0.2')"),
                    QStringLiteral("INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')")});
        // The existing rows go in before any Workstation in the test opens, so its first read of
        // the list already holds them.
        m_db->exec(existing);
        {
            // The Workstation is scoped so it is destroyed at once. Only its side effect on the
            // schema is wanted, and completeSettings below needs that table to exist first.
            Workstation upgrade(*m_db, thisPc);   // makes the settings table
        }
        if (settings)
            completeSettings(*m_db);
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<SettableClock>(standingNow());
    }
    // The clock is released before the database, which reverses the order in which they were made.
    void cleanup()
    {
        m_clock.reset();
        m_db.reset();
    }

    // Each row runs one insert attempt. The answers are consumed in order by the dialogs that come
    // up, and boxes must match every dialog text shown.
    void insertChain_data()
    {
        QTest::addColumn<QStringList>("fields");     // text, date, hour, minute, user, address
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        // An expected row joins description, date, hour.minute, workstation, mail and a last
        // column with '|'. In the rows below, a new deadline's last column reads <null>.
        QTest::addColumn<QString>("stored");         // the new row, empty when none

        const QStringList none;
        // Rows inserted straight into scadenze give the date with the month first, while the
        // editor and the expected rows show the day first. The row written as 12/11 is therefore
        // the one typed as 11/12.
        const QString tomorrowTutti = QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Esistente', 'tutti', '')");
        const QString tomorrowOther = QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Altrui', '10.0.0.2', '')");
        // By default no user is chosen and no address is typed. The deadline then goes to 'tutti'
        // with an empty mail column.
        auto f = [](const char *text, const char *date, const char *h, const char *m, const char *user = "", const char *mail = "") {
            return QStringList{QString::fromUtf8(text), QString::fromLatin1(date), QString::fromLatin1(h),
                               QString::fromLatin1(m), QString::fromLatin1(user), QString::fromUtf8(mail)};
        };

        // The first four rows each leave one required field empty, and every one of them stops at
        // dataMancanti with nothing stored.
        QTest::newRow("missing description") << f("", "11/12/2026", "09", "00") << false << none << QStringList{"ok"} << QStringList{dataMancanti} << "";
        QTest::newRow("missing date") << f("Consiglio", "", "09", "00") << false << none << QStringList{"ok"} << QStringList{dataMancanti} << "";
        QTest::newRow("missing hour") << f("Consiglio", "11/12/2026", "", "00") << false << none << QStringList{"ok"} << QStringList{dataMancanti} << "";
        QTest::newRow("missing minute") << f("Consiglio", "11/12/2026", "09", "") << false << none << QStringList{"ok"} << QStringList{dataMancanti} << "";
        // A date before today is refused as a past date even at 23:59, so the date check comes
        // before the time check.
        QTest::newRow("past date") << f("Consiglio", "09/12/2026", "23", "59") << false << none << QStringList{"ok"} << QStringList{pastDate} << "";
        // The expected boxes place the standing clock inside minute 10:30 of the standing day. A
        // deadline in that same minute is already past, and 10:31 is the first one accepted.
        QTest::newRow("current minute") << f("Consiglio", "10/12/2026", "10", "30") << false << none << QStringList{"ok"} << QStringList{pastTime} << "";
        QTest::newRow("earlier today") << f("Consiglio", "10/12/2026", "09", "59") << false << none << QStringList{"ok"} << QStringList{pastTime} << "";
        QTest::newRow("next minute") << f("Consiglio", "10/12/2026", "10", "31") << false << none << QStringList{"yes"} << QStringList{confirmInsert}
                                     << "Consiglio|10/12/2026|10.31|tutti||<null>";
        // Same moment as a 'tutti' row: refused before the confirmation is asked.
        QTest::newRow("duplicate") << f("Consiglio", "11/12/2026", "09", "00") << false << QStringList{tomorrowTutti} << QStringList{"ok"}
                                   << QStringList{QStringLiteral("warning: Scadenza già esistente in questa data/ora...inserimento non consentito!")} << "";
        // A row at the same moment but addressed to another workstation does not block a 'tutti'
        // deadline.
        QTest::newRow("moment of another workstation") << f("Consiglio", "11/12/2026", "09", "00") << false << QStringList{tomorrowOther} << QStringList{"yes"}
                                   << QStringList{confirmInsert} << "Consiglio|11/12/2026|09.00|tutti||<null>";
        // With settings complete, an address with no chosen user is refused. Without a user there
        // is no computer to show the sent notice on.
        QTest::newRow("address without addressee") << f("Consiglio", "11/12/2026", "09", "00", "", "preside@scuola.example") << true << none
                                   << QStringList{"ok"} << QStringList{noAddressee} << "";
        // A chosen user and an address but incomplete settings stops at noSettings.
        QTest::newRow("settings incomplete") << f("Consiglio", "11/12/2026", "09", "00", "Anna", "preside@scuola.example") << false << none
                                   << QStringList{"ok"} << QStringList{noSettings} << "";
        QTest::newRow("address without at") << f("Consiglio", "11/12/2026", "09", "00", "Anna", "preside.scuola.example") << true << none
                                   << QStringList{"ok"} << QStringList{badAddress} << "";
        // An address made only of blanks gets badAddress even with no user and incomplete
        // settings, not noAddressee or noSettings.
        QTest::newRow("address of blanks") << f("Consiglio", "11/12/2026", "09", "00", "", "   ") << false << none
                                   << QStringList{"ok"} << QStringList{badAddress} << "";
        // The holiday table stores day 25 and month 12, so both of these dates match it. Answering
        // no ends the chain before the confirmation.
        QTest::newRow("holiday answered No") << f("Consiglio", "25/12/2026", "09", "00") << false << none
                                   << QStringList{"no"} << QStringList{holiday} << "";
        // Yes to the holiday question leads on to the usual insert confirmation, so two answers
        // are used.
        QTest::newRow("holiday answered Yes") << f("Consiglio", "25/12/2027", "09", "00") << false << none
                                   << QStringList{"yes", "yes"} << QStringList{holiday, confirmInsert} << "Consiglio|25/12/2027|09.00|tutti||<null>";
        QTest::newRow("confirmation No") << f("Consiglio", "11/12/2026", "09", "00") << false << none
                                   << QStringList{"no"} << QStringList{confirmInsert} << "";
        // Hour 7 and minute 5 are stored zero-padded as 07.05. The apostrophe and the blanks
        // around the address are kept, and the first client's workstation is stored.
        QTest::newRow("mail with blanks, apostrophes") << f("Consiglio d'istituto", "11/12/2026", "7", "5", "Anna", " preside@scuola.example ") << true << none
                                   << QStringList{"yes"} << QStringList{mailQuestion(QStringLiteral(" preside@scuola.example "), QStringLiteral("Confermi INVIO/INSERIMENTO?"))}
                                   << "Consiglio d'istituto|11/12/2026|07.05|10.0.0.1| preside@scuola.example |<null>";
        // Choosing the second client stores its workstation with an empty mail, so only the plain
        // confirmation is asked.
        QTest::newRow("addressee Bruno") << f("Bruno's", "11/12/2026", "08", "00", "Bruno") << false << none
                                   << QStringList{"yes"} << QStringList{confirmInsert} << "Bruno's|11/12/2026|08.00|10.0.0.2||<null>";
    }

    void insertChain()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, settings);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QString, stored);
        // The database and this window are rebuilt for every data row, so no row sees another
        // row's insert.
        prepare(settings, existing);
        Workstation w(*m_db, thisPc);
        w.show();
        // The snapshot is taken after show, so the comparison ignores anything opening the window
        // did to the table.
        const QStringList before = deadlineRows(*m_db);

        ScriptedDialogs d;
        script(d, answers);
        // fill takes the address as its fifth argument. The user is picked separately, and only
        // when the row names one.
        w.fill(fields[0], fields[1], fields[2], fields[3], fields[5]);
        if (!fields[4].isEmpty())
            w.chooseUser(fields[4]);
        Workstation::click(w.editor().bbt_ins);
        // Comparing the full list also proves no extra box appeared after the last expected one.
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);

        const QStringList after = deadlineRows(*m_db);
        // On refusal the table must be untouched and the typed description left in place for
        // correcting.
        if (stored.isEmpty()) {
            QCOMPARE(after, before);
            QCOMPARE(w.editor().edt_scad->text(), fields[0]);   // what was typed stays
        } else {
            // Exactly one row is added and it is the last one listed, so the expected row is
            // compared against after.last().
            QCOMPARE(after.size(), before.size() + 1);
            QCOMPARE(after.last(), stored);
            QVERIFY(w.editor().edt_scad->text().isEmpty());    // cleared for the next one
            // The grid's model must hold as many rows as the deadline dataset after the insert.
            QCOMPARE(w.page->dbg_scad->model()->rowCount(), w.dm->t_sca.rowCount());
        }
    }

    // An account that signs in with Microsoft 365 or Google has no
    // password: its registration stands in for it.
    void settingsOfASignIn_data()
    {
        // A fragment appended to UPDATE parametri SET, overwriting the completed settings for this
        // row only.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("box");
        // For a provider sign-in, a null password passes as long as a client registration is
        // present, so the mail question is reached.
        QTest::newRow("provider without password")
            << "pw=NULL, accesso_posta='microsoft', oauth_client_id='velmora-ufficio'" << "yes"
            << mailQuestion(QStringLiteral("preside@scuola.example"), QStringLiteral("Confermi INVIO/INSERIMENTO?"));
        QTest::newRow("provider without registration")
            << "pw=NULL, accesso_posta='google', oauth_client_id=NULL" << "ok" << noSettings;
        // A password sign-in with an empty password counts as incomplete even though a
        // registration is set.
        QTest::newRow("password sign-in without password")
            << "pw='', accesso_posta='password', oauth_client_id='velmora-ufficio'" << "ok" << noSettings;
    }
    void settingsOfASignIn()
    {
        QFETCH(QString, settings);
        QFETCH(QString, answer);
        QFETCH(QString, box);
        prepare(true, {});
        // Applied after prepare so it overrides what completeSettings wrote.
        m_db->exec({QStringLiteral("UPDATE parametri SET ") + settings});
        Workstation w(*m_db, thisPc);
        w.show();
        const QStringList before = deadlineRows(*m_db);

        ScriptedDialogs d;
        script(d, {answer});
        w.fill(QStringLiteral("Consiglio"), QStringLiteral("11/12/2026"), QStringLiteral("09"), QStringLiteral("00"),
               QStringLiteral("preside@scuola.example"));
        w.chooseUser(QStringLiteral("Anna"));
        Workstation::click(w.editor().bbt_ins);
        QCOMPARE(d.texts(), QStringList{box});
        VERIFY_DIALOGS_DONE(d);
        // Only a yes answer to the mail question adds the row. The ok answer to noSettings leaves
        // the table as before.
        const QStringList expected = answer == QLatin1String("yes")
            ? before + QStringList{QStringLiteral("Consiglio|11/12/2026|09.00|10.0.0.1|preside@scuola.example|<null>")}
            : before;
        QCOMPARE(deadlineRows(*m_db), expected);
    }

    // The moment is checked again once the confirmation is answered: a
    // deadline whose minute came while the question was open (a minute
    // the scan has already looked at) is refused, never stored to be
    // silently skipped.
    void momentPassedWhileConfirming_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QDateTime>("answeredAt");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("stored");   // the new row, empty when none
        const QDate day(2026, 12, 10);
        // Answered at 10:30:59, the deadline's 10:31 has not come yet, so the re-check passes and
        // the row is stored.
        QTest::newRow("inserted in the minute before") << false << QDateTime(day, QTime(10, 30, 59)) << QStringList{"yes"}
                                                       << QStringList{confirmInsert} << "Consiglio|10/12/2026|10.31|tutti||<null>";
        // Five seconds into 10:31 the re-check after yes shows pastTime, and its ok is the second
        // answer.
        QTest::newRow("inserted once the minute came") << false << QDateTime(day, QTime(10, 31, 5)) << QStringList{"yes", "ok"}
                                                       << QStringList{confirmInsert, pastTime} << "";
        // Past midnight the day itself is in the past, so the re-check reports pastDate rather
        // than pastTime.
        QTest::newRow("inserted the day after") << false << QDateTime(day.addDays(1), QTime(0, 0, 5)) << QStringList{"yes", "ok"}
                                                << QStringList{confirmInsert, pastDate} << "";
        // The change path repeats the same re-check after its own confirmation.
        QTest::newRow("changed once the minute came") << true << QDateTime(day, QTime(10, 31, 5)) << QStringList{"yes", "ok"}
                                                      << QStringList{confirmChange, pastTime} << "";
    }

    void momentPassedWhileConfirming()
    {
        QFETCH(bool, change);
        QFETCH(QDateTime, answeredAt);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QString, stored);
        // The seeded row is the day after the standing day. It gives the change case a row to
        // select and does not clash with the typed 10:31.
        prepare(false, {QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Esistente', 'tutti', '')")});
        Workstation w(*m_db, thisPc);
        w.show();
        const QStringList before = deadlineRows(*m_db);
        // The change case loads the existing row first, then fill overwrites its fields with the
        // same moment the insert cases use.
        if (change)
            w.editor().selectRow();
        w.fill(QStringLiteral("Consiglio"), QStringLiteral("10/12/2026"), QStringLiteral("10"), QStringLiteral("31"));

        BoxWatch d;
        script(d, answers);
        // whileAsked runs while a box is open, so the clock moves between the question and the
        // checks that follow the answer.
        d.whileAsked = [&] { m_clock->set(answeredAt); };
        Workstation::click(change ? w.editor().bbt_mod : w.editor().bbt_ins);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        // On refusal the table equals the snapshot, and on success it equals the snapshot plus the
        // one expected row.
        QCOMPARE(deadlineRows(*m_db), stored.isEmpty() ? before : before + QStringList{stored});
        if (stored.isEmpty())
            QCOMPARE(w.editor().edt_scad->text(), QStringLiteral("Consiglio"));   // what was typed stays
    }

    // The window was shown while the database could not be read: the
    // addressee list was never filled, so an address cannot be given a
    // computer and would go to every workstation. It is refused.
    void addressWithoutTheAddresseeList()
    {
        prepare(true, {});
        Workstation w(*m_db, thisPc);
        // The page is opened through presetFields and open instead of Workstation::show, and no
        // user is chosen before the insert.
        w.page->presetFields();
        QVERIFY(w.page->open());
        const QStringList before = deadlineRows(*m_db);
        ScriptedDialogs d;
        d.ok();
        w.fill(QStringLiteral("Consiglio"), QStringLiteral("11/12/2026"), QStringLiteral("09"), QStringLiteral("00"),
               QStringLiteral("preside@scuola.example"));
        Workstation::click(w.editor().bbt_ins);
        QCOMPARE(d.texts(), QStringList{QStringLiteral(
            "warning: Elenco degli utenti non disponibile: non è possibile scegliere il computer su cui visualizzare l'avviso di avvenuto invio!\n"
            "Verificare che il Server sia acceso e che la connessione sia stabilita, quindi riaprire la finestra.")});
        VERIFY_DIALOGS_DONE(d);
        QCOMPARE(deadlineRows(*m_db), before);
    }

    void changeChain_data()
    {
        // "=" keeps the value the selected row put into that field. Text, date, hour, minute and
        // address are refilled from the current contents.
        QTest::addColumn<QStringList>("fields");   // text, date, hour, minute, user, address; "=" keeps
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("stored");       // the changed row, empty: unchanged

        // Defaults keep both the user and the address, so most rows change only the fields they
        // name.
        auto f = [](const char *text, const char *date, const char *h, const char *m, const char *user = "=", const char *mail = "=") {
            return QStringList{QString::fromUtf8(text), QString::fromLatin1(date), QString::fromLatin1(h),
                               QString::fromLatin1(m), QString::fromLatin1(user), QString::fromUtf8(mail)};
        };
        QTest::newRow("description only") << f("Collegio docenti", "=", "=", "=") << QStringList{"yes"} << QStringList{confirmChange}
                                          << "Collegio docenti|11/12/2026|09.00|tutti||<null>";
        // Clearing the description in change mode gives the select-first warning, not
        // dataMancanti.
        QTest::newRow("missing data") << f("", "=", "=", "=") << QStringList{"ok"}
                                      << QStringList{QStringLiteral("warning: Selezionare prima la scadenza da modificare!")} << "";
        QTest::newRow("past date") << f("=", "01/12/2026", "=", "=") << QStringList{"ok"} << QStringList{pastDate} << "";
        // The typed moment matches the second seeded row, which is refused with the change wording
        // of the duplicate warning.
        QTest::newRow("onto another deadline") << f("=", "12/12/2026", "10", "00") << QStringList{"ok"}
                                               << QStringList{QStringLiteral("warning: Scadenza già esistente in questa data/ora...modifica non consentita!")} << "";
        QTest::newRow("address without addressee") << f("=", "=", "=", "=", "", "preside@scuola.example") << QStringList{"ok"}
                                                    << QStringList{noAddressee} << "";
        QTest::newRow("address without at") << f("=", "=", "=", "=", "Anna", "preside") << QStringList{"ok"} << QStringList{badAddress} << "";
        QTest::newRow("holiday answered No") << f("=", "25/12/2026", "=", "=") << QStringList{"no"} << QStringList{holiday} << "";
        QTest::newRow("confirmation No") << f("Altro", "=", "=", "=") << QStringList{"no"} << QStringList{confirmChange} << "";
        // Giving the unchanged row a user and an address asks the mail question with the change
        // wording. The first client's workstation is then stored.
        QTest::newRow("to mail") << f("=", "=", "=", "=", "Anna", "preside@scuola.example") << QStringList{"yes"}
                                 << QStringList{mailQuestion(QStringLiteral("preside@scuola.example"), QStringLiteral("Confermi INVIO/MODIFICA?"))}
                                 << "Consiglio|11/12/2026|09.00|10.0.0.1|preside@scuola.example|<null>";
    }

    void changeChain()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QString, stored);
        // The first row is marked read with 'S'. The second one supplies the moment that the
        // onto-another-deadline case collides with.
        prepare(true, {QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail, letto) VALUES ('12/11/2026', '09.00', 'Consiglio', 'tutti', '', 'S')"),
                       QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/12/2026', '10.00', 'Collegio', 'tutti', '')")});
        Workstation w(*m_db, thisPc);
        w.show();
        const QStringList before = deadlineRows(*m_db);

        // Moves the dataset onto the row to change before selectRow copies it into the fields.
        QVERIFY(w.dm->t_sca.locate(QStringLiteral("scadenza"), {QStringLiteral("Consiglio")}, false));
        w.editor().selectRow();
        // Once a row is loaded, only change is enabled and insert is disabled.
        QVERIFY(w.editor().bbt_mod->isEnabled());
        QVERIFY(!w.editor().bbt_ins->isEnabled());
        DeadlineEditor &e = w.editor();
        // Turns "=" into the field's current text so that fill rewrites it unchanged.
        auto keep = [](const QString &v, const QString &current) { return v == QLatin1String("=") ? current : v; };
        w.fill(keep(fields[0], e.edt_scad->text()), keep(fields[1], e.mke_data_scad->text()),
               keep(fields[2], e.edt_ora->text()), keep(fields[3], e.edt_min->text()),
               keep(fields[5], e.edt_mail_dest->currentText()));
        if (fields[4] != QLatin1String("="))
            w.chooseUser(fields[4]);

        ScriptedDialogs d;
        script(d, answers);
        Workstation::click(e.bbt_mod);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        const QStringList after = deadlineRows(*m_db);
        if (stored.isEmpty())
            QCOMPARE(after, before);
        else
            QCOMPARE(after.first(), stored);   // letto null again: unseen
    }

    void deleteAndClear()
    {
        prepare(false, {QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Consiglio', 'tutti', '')")});
        Workstation w(*m_db, thisPc);
        w.show();
        DeadlineEditor &e = w.editor();
        {
            ScriptedDialogs d;
            d.ok();
            // With nothing loaded, the delete button only warns.
            Workstation::click(e.BitBtn4);
            QCOMPARE(d.texts(), QStringList{QStringLiteral("warning: Selezionare prima la scadenza da eliminare!")});
        }
        // Loading the row fills every field. The time comes back split as 09 and 00, and the id
        // label is set.
        w.dm->t_sca.first();
        e.selectRow();
        QCOMPARE(e.edt_scad->text(), QStringLiteral("Consiglio"));
        QCOMPARE(e.mke_data_scad->text(), QStringLiteral("11/12/2026"));
        QCOMPARE(e.edt_ora->text(), QStringLiteral("09"));
        QCOMPARE(e.edt_min->text(), QStringLiteral("00"));
        QCOMPARE(e.lbl_pc_sca->text(), QStringLiteral("tutti"));
        QVERIFY(!e.lbl_id_scadenza->text().isEmpty());
        {
            ScriptedDialogs d;
            // Answering no to the delete question leaves the single row in place.
            d.no();
            Workstation::click(e.BitBtn4);
            VERIFY_DIALOGS_DONE(d);
            QCOMPARE(deadlineRows(*m_db).size(), 1);
        }
        ScriptedDialogs d;
        d.yes();
        Workstation::click(e.BitBtn4);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("question: Confermi ELIMINAZIONE?")});
        QCOMPARE(deadlineRows(*m_db), QStringList{});
        QVERIFY(e.edt_scad->text().isEmpty());
        // After deleting, the fields are cleared, the date box shows only its empty mask, the row
        // lock is released and the list is empty.
        QCOMPARE(e.mke_data_scad->text(), QStringLiteral("  /  /    "));
        QVERIFY(!w.dm->tr_blocca.active());
        QCOMPARE(w.dm->t_sca.rowCount(), 0);
    }

    void rowLockedByAnotherWorkstation()
    {
        prepare(false, {QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Consiglio', 'tutti', '')"),
                        QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '10.00', 'Solo altrove', '10.0.0.2', '')")});
        Workstation a(*m_db, thisPc);
        Workstation b(*m_db, otherPc);
        a.show();
        b.show();
        // The first window lists only the 'tutti' row and the second lists both, so each list
        // holds the rows its workstation may see.
        QCOMPARE(a.dm->t_sca.rowCount(), 1);
        QCOMPARE(b.dm->t_sca.rowCount(), 2);
        // Loading a row takes a lock that stays active while it is in the fields.
        a.editor().selectRow();
        QVERIFY(a.dm->tr_blocca.active());

        QVERIFY(b.dm->t_sca.locate(QStringLiteral("scadenza"), {QStringLiteral("Consiglio")}, false));
        ScriptedDialogs d;
        d.ok();
        // The second window gets a plain refusal. Its fields stay empty and insert stays enabled,
        // so nothing half-loaded is left behind.
        b.editor().selectRow();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("plain: Record bloccato da un altro utente!")});
        QVERIFY(b.editor().edt_scad->text().isEmpty());
        QVERIFY(b.editor().bbt_ins->isEnabled());

        // Clearing the fields in the first window releases the lock, and the second can then load
        // the row.
        Workstation::click(a.editor().bbt_pul_scad);
        b.editor().selectRow();
        QCOMPARE(b.editor().edt_scad->text(), QStringLiteral("Consiglio"));
    }

    // The row was deleted elsewhere while it was in the fields.
    void changeOfDeletedRow()
    {
        prepare(false, {QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Consiglio', 'tutti', '')")});
        Workstation a(*m_db, thisPc);
        a.show();
        a.editor().selectRow();
        // Releasing the lock directly lets the row be deleted underneath the loaded fields.
        a.dm->sblocca(QStringLiteral("1"));   // as if the lock had been lost
        m_db->exec({QStringLiteral("DELETE FROM scadenze")});
        a.editor().edt_scad->setText(QStringLiteral("Nuovo testo"));
        ScriptedDialogs d;
        // The confirmation is answered first. The deletion is only noticed afterwards, when the
        // change is written, and that failure needs one ok.
        d.yes().ok();
        Workstation::click(a.editor().bbt_mod);
        QCOMPARE(d.texts(), (QStringList{confirmChange,
                                         QStringLiteral("warning: Scadenza eliminata da altro utente... operazione non consentita!!")}));
        QCOMPARE(deadlineRows(*m_db), QStringList{});
    }

    void duplicateKeyAtTheDatabase()
    {
        prepare(false, {});
        Workstation a(*m_db, thisPc);
        a.show();
        // Entered elsewhere after this list was read: only the database's key sees it.
        m_db->exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/11/2026', '09.00', 'Altrove', 'tutti', '')")});
        // The typed moment equals the row added behind this window's back, so the editor's own
        // duplicate check cannot see it.
        a.fill(QStringLiteral("Qui"), QStringLiteral("11/12/2026"), QStringLiteral("09"), QStringLiteral("00"));
        ScriptedDialogs d;
        d.yes().ok();
        Workstation::click(a.editor().bbt_ins);
        QCOMPARE(d.texts(), (QStringList{confirmInsert,
                                         QStringLiteral("information: Inserimento non effettuabile...probabile duplicazione chiave!")}));
        // After the database refuses the key, the typed text stays and the table still holds just
        // the row added elsewhere.
        QCOMPARE(a.editor().edt_scad->text(), QStringLiteral("Qui"));
        QCOMPARE(deadlineRows(*m_db).size(), 1);
    }

    void timeFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        // Another window comes forward instead (the alarm window, a message,
        // another program): that is not leaving the field.
        QTest::addColumn<bool>("otherWindow");
        // On leaving the field a one-digit value is zero-padded and two digits stay as typed.
        QTest::newRow("hour 7") << "edt_ora" << "7" << "07" << "" << false;
        QTest::newRow("hour 23") << "edt_ora" << "23" << "23" << "" << false;
        // An out-of-range hour empties the field and raises an information box. Minute 60 behaves
        // the same way.
        QTest::newRow("hour 24") << "edt_ora" << "24" << "" << "information: 24 non è un ora valida!" << false;
        // Letters are dropped as they are typed, and the remaining single digit is then padded.
        QTest::newRow("hour letters dropped") << "edt_ora" << "a1b" << "01" << "" << false;
        QTest::newRow("minute 59") << "edt_min" << "59" << "59" << "" << false;
        QTest::newRow("minute 60") << "edt_min" << "60" << "" << "information: 60 non sono minuti validi!" << false;
        QTest::newRow("minute 5") << "edt_min" << "5" << "05" << "" << false;
        // When another window takes focus, neither the padding nor the range check runs: the value
        // stays as typed and no box appears.
        QTest::newRow("hour 1, another window") << "edt_ora" << "1" << "1" << "" << true;
        QTest::newRow("hour 24, another window") << "edt_ora" << "24" << "24" << "" << true;
        QTest::newRow("minute 60, another window") << "edt_min" << "60" << "60" << "" << true;
    }

    void timeFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        QFETCH(bool, otherWindow);
        prepare(false, {});
        Workstation w(*m_db, thisPc);
        w.page->show();
        // The page must be the active window for the focus changes below to count as leaving the
        // field.
        QApplication::setActiveWindow(w.page.get());
        QVERIFY(QTest::qWaitForWindowActive(w.page.get()));
        auto *edit = w.page->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        // The field is cleared before typing, so the shown value comes only from the keys typed
        // here.
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        ScriptedDialogs d;
        // An ok is scripted only when the row expects a box, so any box that shows up unexpectedly
        // fails the comparison.
        if (!box.isEmpty())
            d.ok();
        QWidget other;
        if (otherWindow) {
            other.show();
            QApplication::setActiveWindow(&other);
            // Activating the other window must have taken focus from the edit, or the case would
            // test nothing.
            QVERIFY(!edit->hasFocus());
        } else {
            // Moving focus within the same page counts as leaving the time field.
            w.editor().edt_scad->setFocus();   // leaving the field
        }
        QCOMPARE(edit->text(), shown);
        QCOMPARE(d.texts(), box.isEmpty() ? QStringList{} : QStringList{box});
    }

    void counterAndLimit()
    {
        prepare(false, {});
        Workstation w(*m_db, thisPc);
        DeadlineEditor &e = w.editor();
        // The counter shows the characters left from 250. After typing three it reads 247.
        QCOMPARE(e.lbl_caratteri->text(), QStringLiteral("250"));
        QTest::keyClicks(e.edt_scad, QStringLiteral("abc"));
        QCOMPARE(e.lbl_caratteri->text(), QStringLiteral("247"));
        // Typing 300 more characters stops at 250 in all, since 3 + 247 = 250, and the counter
        // then reads 0.
        QTest::keyClicks(e.edt_scad, QString(300, QLatin1Char('x')));
        QCOMPARE(e.edt_scad->text().size(), 250);
        QCOMPARE(e.lbl_caratteri->text(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestEditor)
#include "test_editor.moc"
