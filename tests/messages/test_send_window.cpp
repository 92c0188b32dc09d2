// The send window: its frame, its opening from "Invio messaggi", and "Invia"
// with the rows it stores.
#include "MessageFixture.h"
#include "Script.h"
#include "db/Texts.h"

#include <QAccessible>
#include <QLabel>
#include <QScreen>

using namespace velmora;
using namespace velmora::test;

namespace {

// Asks Qt's accessibility layer for the name a screen reader would announce for the widget, rather
// than reading a widget property directly.
QString accessibleName(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

// Collects the combo's texts in index order, so a test can compare the whole list at once, with
// its order and duplicates.
QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Typed key by key, accents and line breaks included.
void type(QWidget *field, const QString &text)
{
    // Each character goes as its own key event carrying that text, so the edit's own key handling,
    // including any length limit it enforces, sees real typing; a line break is sent as the Return
    // key instead.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Drives the send window of a Workstation against a fresh temporary database, with every box the
// window raises recorded and answered by scripted dialogs instead of shown.
class TestSendWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // While this object lives, dialogs() returns it (the seam test checks this), so each box is
    // logged as "kind: text" and answered from the queue the test fills beforehand.
    std::unique_ptr<ScriptedDialogs> m_dialogs;

private Q_SLOTS:
    // A new database for each test, so rows stored by one test never reach the next.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    // The dialog check runs first, while the scripted dialogs still exist; resetting them
    // afterwards puts the real boxes back before the database goes.
    void cleanup()
    {
        VERIFY_DIALOGS_DONE(*m_dialogs);
        m_dialogs.reset();
        m_db.reset();
    }

    // Only one directory row is loaded, which is enough for the window to open; the test checks
    // its fixed setup and that leaving stores nothing.
    void frame()
    {
        m_db->exec({directoryRow(QStringLiteral("Bianchi Anna"), pcB)});
        Workstation a(*m_db, pcA, QStringLiteral("Rossi Maria"));
        Tfrm_sms &w = a.frm_sms;
        QVERIFY(!w.isVisible());
        w.openFromMenu();
        QVERIFY(w.isVisible());
        QCOMPARE(w.objectName(), QStringLiteral("frm_sms"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmora - Messaggio"));
        // Window-modal: it blocks its parent window, not the whole application.
        QCOMPARE(w.windowModality(), Qt::WindowModal);
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Centred on the screen's available area, allowing up to 8 pixels of Manhattan distance
        // for rounding and the frame.
        QVERIFY((w.frameGeometry().center() - w.screen()->availableGeometry().center()).manhattanLength() <= 8);

        QCOMPARE(w.cmb_utente->objectName(), QStringLiteral("cmb_utente"));
        QVERIFY(!w.cmb_utente->isEditable());
        QCOMPARE(w.lbl_pc->objectName(), QStringLiteral("lbl_pc"));
        // The label stays hidden; it holds the chosen person's PC, as eachOpeningStartsEmpty shows
        // when it reads pcB after a choice.
        QVERIFY(w.lbl_pc->isHidden());
        QCOMPARE(w.memo_sms->objectName(), QStringLiteral("memo_sms"));
        QCOMPARE(w.BitBtn1->objectName(), QStringLiteral("BitBtn1"));
        QCOMPARE(w.BitBtn1->text(), QStringLiteral("Invia"));
        QCOMPARE(w.BitBtn13->objectName(), QStringLiteral("BitBtn13"));
        QCOMPARE(w.BitBtn13->text(), QStringLiteral("Esci"));
        // These names are what assistive tools read, so renaming a label or button changes them.
        QCOMPARE(accessibleName(w.cmb_utente), QStringLiteral("Invia a:"));
        QCOMPARE(accessibleName(w.memo_sms), QStringLiteral("Messaggio"));
        QCOMPARE(accessibleName(w.BitBtn1), QStringLiteral("Invia"));
        QCOMPARE(accessibleName(w.BitBtn13), QStringLiteral("Esci"));

        // "Esci" hides the window and stores no row.
        QTest::mouseClick(w.BitBtn13, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(messageRows(*m_db).isEmpty());
    }

    // With no directory rows loaded, the window refuses to open and gives a warning instead.
    void refusedOpening()
    {
        Workstation a(*m_db, pcA, QString());
        m_dialogs->ok();
        a.frm_sms.openFromMenu();
        QCOMPARE(m_dialogs->texts(),
                 QStringList{QStringLiteral("warning: Prima di inviare messaggi bisogna caricare gli Utenti/PC!")});
        QVERIFY(!a.frm_sms.isVisible());

        // The three lines alone: neither a line break nor the error's text after them.
        a.dm->disconnect();
        m_dialogs->ok();
        a.frm_sms.openFromMenu();
        QCOMPARE(m_dialogs->texts().last(),
                 QStringLiteral("warning: Database non connesso!!!\n"
                                "Verificare che il Server sia acceso e che la connessione sia stabilita,\n"
                                "quindi chiudere il programma \"Velmora\" e riavviarlo!"));
        // Comparing against the shared notConnectedWarning() text keeps the window and the shared
        // text from drifting apart.
        QCOMPARE(m_dialogs->texts().last(), QStringLiteral("warning: ") + notConnectedWarning());
        QVERIFY(!a.frm_sms.isVisible());
    }

    // Names in the directory's order, duplicates kept, none chosen; each
    // opening starts again from an empty text.
    void eachOpeningStartsEmpty()
    {
        // Rows go in as Verdi, Bianchi, Verdi; the combo lists them sorted by name, with both
        // "Verdi Luca" rows kept.
        m_db->exec({directoryRow(QStringLiteral("Verdi Luca"), pcC), directoryRow(QStringLiteral("Bianchi Anna"), pcB),
                    directoryRow(QStringLiteral("Verdi Luca"), QStringLiteral("10.0.0.4"))});
        Workstation a(*m_db, pcA, QString());
        Tfrm_sms &w = a.frm_sms;
        w.openFromMenu();
        QCOMPARE(items(w.cmb_utente),
                 (QStringList{QStringLiteral("Bianchi Anna"), QStringLiteral("Verdi Luca"), QStringLiteral("Verdi Luca")}));
        // -1 means no entry is selected, so the user must pick a recipient.
        QCOMPARE(w.cmb_utente->currentIndex(), -1);
        // Choosing a name fills the hidden label with that row's PC.
        a.choose(QStringLiteral("Bianchi Anna"));
        QCOMPARE(w.lbl_pc->text(), pcB);
        w.memo_sms->setPlainText(QStringLiteral("Riunione alle 11"));
        QTest::mouseClick(w.BitBtn13, Qt::LeftButton);

        // A row added between openings shows up first at the next opening, so the list is re-read
        // from the directory each time.
        m_db->exec({directoryRow(QStringLiteral("Alberti Ugo"), pcC)});
        w.openFromMenu();
        QCOMPARE(w.cmb_utente->currentIndex(), -1);
        QVERIFY(w.cmb_utente->currentText().isEmpty());
        // The text typed before "Esci" is gone at the next opening.
        QVERIFY(w.memo_sms->toPlainText().isEmpty());
        QCOMPARE(items(w.cmb_utente).first(), QStringLiteral("Alberti Ugo"));
        QCOMPARE(w.cmb_utente->count(), 4);
        w.close();
        QVERIFY(messageRows(*m_db).isEmpty());
    }

    // Each row gives the recipient, the typed text, the queued answers, the boxes expected, the
    // message rows stored and whether the window is still open afterwards.
    void send_data()
    {
        QTest::addColumn<QString>("name");      // empty: none chosen
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("stillOpen");

        const QStringList missing{QStringLiteral("warning: Dati mancanti!")};
        const QString confirm = QStringLiteral("question: Confermi INVIO?");
        // Rows read back as "pc|text|sender"; a confirmed send stores one row and closes the
        // window.
        QTest::newRow("sent") << "Bianchi Anna" << "Riunione alle 11\nin presidenza" << QStringList{"yes"}
                              << QStringList{confirm}
                              << QStringList{pcB + "|Riunione alle 11\nin presidenza|Rossi Maria"} << false;
        // With no recipient, "Dati mancanti!" is shown and nothing stored; the window stays open
        // for a fix.
        QTest::newRow("no name chosen") << "" << "Riunione" << QStringList{"ok"} << missing << QStringList{} << true;
        QTest::newRow("empty text") << "Bianchi Anna" << "" << QStringList{"ok"} << missing << QStringList{} << true;
        // Only an empty text counts as missing: a text of blanks and a line break is confirmed and
        // stored as typed.
        QTest::newRow("blanks only") << "Bianchi Anna" << "  \n " << QStringList{"yes"} << QStringList{confirm}
                                     << QStringList{pcB + "|  \n |Rossi Maria"} << false;
        // Answering no stores nothing and keeps the window open with its text.
        QTest::newRow("not confirmed") << "Bianchi Anna" << "Riunione" << QStringList{"no"} << QStringList{confirm}
                                       << QStringList{} << true;
        // The directory row is inserted with doubled apostrophes, so its stored name and PC each
        // hold one apostrophe; the message row keeps the apostrophes in all three fields.
        QTest::newRow("apostrophes") << "D'Angelo Rita" << "L'aula è all'ultimo piano" << QStringList{"yes"}
                                     << QStringList{confirm}
                                     << QStringList{"10.0.'5|L'aula è all'ultimo piano|Rossi Maria"} << false;
        // A name is searched as everywhere: the first person of that name,
        // in name order and ignoring case, gets the message.
        QTest::newRow("second of a shared name") << "Verdi Luca#2" << "Ciao" << QStringList{"yes"}
                                                 << QStringList{confirm} << QStringList{pcC + "|Ciao|Rossi Maria"}
                                                 << false;
        // Picking the lower-case entry still sends to pcC, the PC of the first matching row, not
        // to 10.0.0.6.
        QTest::newRow("name in other letter case") << "verdi luca" << "Ciao" << QStringList{"yes"}
                                                   << QStringList{confirm} << QStringList{pcC + "|Ciao|Rossi Maria"}
                                                   << false;
    }

    void send()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, rows);
        QFETCH(bool, stillOpen);
        // The doubled apostrophes are SQL literal escapes: the stored name is "D'Angelo Rita" and
        // the PC is "10.0.'5".
        m_db->exec({directoryRow(QStringLiteral("Bianchi Anna"), pcB), directoryRow(QStringLiteral("D''Angelo Rita"), QStringLiteral("10.0.''5")),
                    directoryRow(QStringLiteral("Verdi Luca"), pcC), directoryRow(QStringLiteral("Verdi Luca"), QStringLiteral("10.0.0.4")),
                    directoryRow(QStringLiteral("verdi luca"), QStringLiteral("10.0.0.6"))});
        Workstation a(*m_db, pcA, QStringLiteral("Rossi Maria"));
        Tfrm_sms &w = a.frm_sms;
        w.openFromMenu();
        // "Verdi Luca#2" is a marker, not a directory name: it selects the entry right after the
        // first "Verdi Luca", that is the second person of that name.
        if (name == QLatin1String("Verdi Luca#2"))
            w.cmb_utente->setCurrentIndex(w.cmb_utente->findText(QStringLiteral("Verdi Luca")) + 1);
        else if (!name.isEmpty())
            a.choose(name);
        // The readback on the next line shows the edit accepted every typed character, accents and
        // line breaks included.
        type(w.memo_sms, text);
        QCOMPARE(w.memo_sms->toPlainText(), text);
        // Answers are queued in the order the click raises boxes; any left unused or any extra box
        // fails the check in cleanup().
        script(*m_dialogs, answers);
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QCOMPARE(m_dialogs->texts(), boxes);
        QCOMPARE(messageRows(*m_db), rows);
        // A send that ends badly keeps the window open; close() then ends the test either way.
        QCOMPARE(w.isVisible(), stillOpen);
        w.close();
    }

    // A message that cannot be stored is not lost: the window stays open with it.
    void storingFails_data()
    {
        // The two ways the insert can fail.
        QTest::addColumn<QString>("how");
        QTest::newRow("refused by the database") << "refused";
        QTest::newRow("connection gone") << "disconnected";
    }

    void storingFails()
    {
        QFETCH(QString, how);
        m_db->exec({directoryRow(QStringLiteral("Bianchi Anna"), pcB)});
        Workstation a(*m_db, pcA, QStringLiteral("Rossi Maria"));
        Tfrm_sms &w = a.frm_sms;
        w.openFromMenu();
        a.choose(QStringLiteral("Bianchi Anna"));
        w.memo_sms->setPlainText(QStringLiteral("Riunione alle 11"));
        // A CHECK constraint that rejects exactly this text makes the server refuse the insert,
        // while every other statement still works.
        if (how == QLatin1String("refused"))
            m_db->exec({QStringLiteral("ALTER TABLE messaggi ADD CONSTRAINT ck_prova CHECK (messaggio <> 'Riunione alle 11')")});
        else
            a.dm->disconnect();
        // yes confirms the send, and ok closes the information box that follows the failure.
        m_dialogs->yes().ok();
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        // Both failures end in the same information text, whatever the cause.
        QCOMPARE(m_dialogs->texts(),
                 (QStringList{QStringLiteral("question: Confermi INVIO?"),
                              QStringLiteral("information: Inserimento non effettuabile...probabile duplicazione chiave!")}));
        // The window keeps the text and the recipient, so the user can retry without retyping.
        QVERIFY(w.isVisible());
        QCOMPARE(w.memo_sms->toPlainText(), QStringLiteral("Riunione alle 11"));
        QCOMPARE(w.cmb_utente->currentText(), QStringLiteral("Bianchi Anna"));

        // The user sends again once the database takes it, or leaves with "Esci".
        if (how == QLatin1String("refused")) {
            // Once the constraint is dropped, one confirmation is all the retry raises; another
            // box would be unexpected and fail cleanup().
            m_db->exec({QStringLiteral("ALTER TABLE messaggi DROP CONSTRAINT ck_prova")});
            m_dialogs->yes();
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            QCOMPARE(messageRows(*m_db), QStringList{pcB + QStringLiteral("|Riunione alle 11|Rossi Maria")});
        } else {
            // With no connection the user leaves, and nothing was stored.
            QTest::mouseClick(w.BitBtn13, Qt::LeftButton);
            QVERIFY(messageRows(*m_db).isEmpty());
        }
        QVERIFY(!w.isVisible());
    }

    void textWithinColumn_data()
    {
        // Whether the poll's message table is still open when the window is used.
        QTest::addColumn<bool>("pollRead");
        QTest::newRow("the poll's last read done") << true;
        QTest::newRow("the poll's last read failed") << false;
    }
    // The text takes no more characters than the column holds, so a long
    // message is stored whole instead of failing; whatever the poll's state.
    void textWithinColumn()
    {
        QFETCH(bool, pollRead);
        // The table is rebuilt with a 12-character message column so the limit is easy to reach.
        m_db->exec({QStringLiteral("DROP TABLE messaggi"),
                    QStringLiteral("CREATE TABLE messaggi (pc VARCHAR(20), messaggio VARCHAR(12), utente VARCHAR(35))"),
                    directoryRow(QStringLiteral("Bianchi Anna"), pcB)});
        Workstation a(*m_db, pcA, QStringLiteral("Rossi Maria"));
        // Closing the poll's table imitates a failed poll read; the same limit must hold in both
        // rows.
        if (!pollRead)
            a.dm->t_sms.close();
        Tfrm_sms &w = a.frm_sms;
        w.openFromMenu();
        a.choose(QStringLiteral("Bianchi Anna"));
        type(w.memo_sms, QStringLiteral("Caffè àlle 10 in sala"));
        // "Caffè àlle 1" is 12 characters, with each accented letter counting as one, so typing
        // stops exactly at the column size.
        QCOMPARE(w.memo_sms->toPlainText(), QStringLiteral("Caffè àlle 1"));

        // Pasted in the middle: what does not fit goes, the text around it stays.
        w.memo_sms->moveCursor(QTextCursor::Start);
        // The edit is full, so both pasted characters are dropped and the text is unchanged.
        w.memo_sms->insertPlainText(QStringLiteral("XY"));
        QCOMPARE(w.memo_sms->toPlainText(), QStringLiteral("Caffè àlle 1"));
        w.memo_sms->clear();
        type(w.memo_sms, QStringLiteral("Caffè àlle 1"));
        w.memo_sms->moveCursor(QTextCursor::Start);
        // Two deletes at the start leave "ffè àlle 1", 10 characters, so 2 remain free.
        QTest::keyClick(w.memo_sms, Qt::Key_Delete);
        QTest::keyClick(w.memo_sms, Qt::Key_Delete);
        // One character over: the emoji goes whole, never half of it.
        w.memo_sms->insertPlainText(QStringLiteral("T👍"));
        // The emoji takes two UTF-16 units, so "T" plus the emoji needs 3 where 2 remain; "T" goes
        // in and the emoji is dropped whole, giving 11 characters.
        QCOMPARE(w.memo_sms->toPlainText(), QStringLiteral("Tffè àlle 1"));

        m_dialogs->yes();
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        // The stored row holds the shortened text exactly as the edit shows it.
        QCOMPARE(messageRows(*m_db), QStringList{pcB + QStringLiteral("|Tffè àlle 1|Rossi Maria")});
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestSendWindow)
#include "test_send_window.moc"
