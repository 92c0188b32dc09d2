// The alarm window: its controls, its two modes, what each action stores and
// the boxes it shows; the sounds it installs.
#include "Script.h"
#include "RecordingSound.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "TempDatabase.h"
#include "alarms/Fmsg.h"
#include "alarms/SnoozePanel.h"
#include "alarms/Sounds.h"
#include "db/Statements.h"
#include "widgets/RunningText.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Key this workstation connects with in init; the lists' statements checked in markSeen filter on
// this same literal, and most rows made by standardRow are addressed to it.
const QString thisPc = QStringLiteral("10.0.0.1");
// Key of a second connection that deletes or locks rows from outside while a window is open; the
// held-row message names it by its PC alone, with no user.
const QString otherPc = QStringLiteral("10.0.0.2");
// The seen mark as this workstation reads it, in the lists' statements.
const QString seenHere = QStringLiteral(
    "IIF(pc='tutti', IIF(EXISTS(select 1 from scadenze_viste v where v.id_scadenza=scadenze.id "
    "and v.pc || '' in ('10.0.0.1', 'tutti')), 'S', NULL), letto) AS letto");
// An update that changes no value, so running it only takes the row lock; blocca is handed the id
// separately, since the text ends at "ID=".
const QString lockDeadline = QStringLiteral("UPDATE scadenze SET id=id WHERE ID=");
// Box text for marking seen or snoozing a row already deleted elsewhere; the part before the colon
// is the box's kind, as ScriptedDialogs records it in texts().
const QString deletedMeanwhile = QStringLiteral("warning: Scadenza eliminata da altro utente... operazione non consentita!!");
// Box for a snooze count that is empty, zero or not digits; snoozeRefused expects it and nothing
// else in each of its rows.
const QString noCount = QStringLiteral("information: Digitare i giorni o i minuti!");
// Who holds the row (a workstation not in the directory), and that the window waits.
const QString heldElsewhere = QStringLiteral("La scadenza è aperta in modifica sul PC 10.0.0.2.\n"
                                             "L'avviso resta aperto: riprovare quando la scadenza sarà libera.");
// Asked by the OK of the past list: yes marks every listed row seen, no leaves them all as they
// were (pastOk).
const QString pastQuestion = QStringLiteral("question: Impostare scadenze come già lette?\n"
                                            "P.S. se non vengono impostate come già lette questo messaggio si presenterà ad ogni ingresso al programma.");

// 10 December 2026, 10.30 and 20 seconds.
QDateTime standingNow()
{
    // The clock starts here in each case except snooze; its minute 10.30 matches the time openOn
    // gives the window, and pastOk shows this minute still counts as past.
    return QDateTime(QDate(2026, 12, 10), QTime(10, 30, 20));
}

// The sound seam, noting also whether an alarm window was already on screen.
class WatchingSound : public RecordingSound {
public:
    // Notes, before the sound is recorded, whether any alarm window was already visible;
    // deadlineMode and pastMode expect false, so the sound comes before the window shows.
    void play(const QString &file) override
    {
        bool shown = false;
        // Every top-level widget is checked; one visible Tfrm_msg is enough, and the short-circuit
        // keeps true once found.
        for (QWidget *w : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<Tfrm_msg *>(w) && w->isVisible());
        m_shownAtPlay << shown;
        RecordingSound::play(file);
    }
    // One entry per play call, in order, so its size also counts the sounds played.
    const QList<bool> &shownAtPlay() const { return m_shownAtPlay; }

private:
    QList<bool> m_shownAtPlay;
};

// Inserts a row (values for data, ora, scadenza, mail, letto, pc) and gives its id.
QString addDeadline(const TempDatabase &db, const QString &values)
{
    // The values go in as SQL literals, so quotes inside them must be doubled, as in 'Consiglio
    // d''istituto'; a date such as '12/10/2026' is read month first, giving 10 December.
    db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, mail, letto, pc) VALUES (") + values
             + QLatin1Char(')')});
    // A connection of its own, not m_dm, reads the row back, so the check does not go through the
    // lists m_dm keeps open.
    const auto reader = db.connect(QStringLiteral("reader"));
    // The largest id is taken as the row just inserted, which holds while rows are added one at a
    // time from here.
    reader->open(reader->t_sca, QStringLiteral("select max(id) from scadenze"));
    return reader->t_sca.value(0, 0).toString();
}

// The workstations whose own seen mark the deadline carries, in order.
QStringList marksOf(const TempDatabase &db, const QString &id)
{
    const auto reader = db.connect(QStringLiteral("reader"));
    // Ordered by pc so the list compares equal whatever order the marks were written in.
    reader->open(reader->t_sca, QStringLiteral("select pc from scadenze_viste where id_scadenza=") + id
                                    + QStringLiteral(" order by pc"));
    return reader->t_sca.texts(QStringLiteral("pc"));
}

// The row as "scadenza|dd/mm/yyyy|ora|pc|mail|letto", empty when it is gone.
QString rowOf(const TempDatabase &db, const QString &id)
{
    const auto reader = db.connect(QStringLiteral("reader"));
    // Columns come in this order: text, date, time, addressee, mail, seen mark; callers pick
    // fields by position with section().
    reader->open(reader->t_sca, QStringLiteral("select scadenza, data, ora, pc, mail, letto from scadenze where id=") + id);
    // An empty string stands for a row that is gone, which remove and rowDeletedMeanwhile compare
    // against.
    if (reader->t_sca.rowCount() == 0)
        return {};
    QStringList cells;
    for (int c = 0; c < reader->t_sca.columnCount(); ++c) {
        const QVariant v = reader->t_sca.value(0, c);
        // NULL is written "<null>" to tell it from an empty string; dates become dd/mm/yyyy
        // through sql::dateText, so '12/10/2026' reads back as 10/12/2026.
        cells << (v.isNull() ? QStringLiteral("<null>")
                  : v.typeId() == QMetaType::QDate ? sql::dateText(v.toDate()) : v.toString());
    }
    return cells.join(QLatin1Char('|'));
}

// Lets a closed window's deferred deletion happen; true when it is gone.
bool windowGone(const QPointer<Tfrm_msg> &w)
{
    // The opened windows carry WA_DeleteOnClose, so closing only posts a deferred delete; sending
    // it now destroys the window and turns the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

} // namespace

// One database serves every case, while the connection, clock, sound seam and window are made
// again for each case in init and dropped in cleanup.
class TestAlarmWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // The window keeps a reference to this connection, so cleanup drops the window first.
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<SettableClock> m_clock;
    // Created in init before any window opens, so each case sees only its own sounds.
    std::unique_ptr<WatchingSound> m_sound;
    // Becomes null by itself once the window is deleted, so cleanup can delete it whether or not
    // the case closed it.
    QPointer<Tfrm_msg> m_window;

    // The row Consiglio d'istituto of 10/12/2026 10.30, of pc and with mail,
    // seen or not, in a window of its own.
    Tfrm_msg *openOn(const QString &id, const QString &text, const QString &pc)
    {
        // Fields are id, date, time, text and addressee key as the window holds it (empty for no
        // addressee); mail is always false here.
        m_window = Tfrm_msg::openDeadline(*m_dm, {id, QStringLiteral("10/12/2026"), QStringLiteral("10.30"), text, pc},
                                          false);
        return m_window;
    }

    // Both arguments are SQL literals, not values: pass "'tutti'" or "NULL", not tutti.
    QString standardRow(const QString &pcLiteral = QStringLiteral("'10.0.0.1'"), const QString &letto = QStringLiteral("NULL"))
    {
        return addDeadline(*m_db, QStringLiteral("'12/10/2026', '10.30', 'Consiglio d''istituto', 'preside@scuola.example', ")
                                      + letto + QStringLiteral(", ") + pcLiteral);
    }

    // A QVERIFY failing here returns only from this helper; the caller's next checks then fail in
    // its place.
    void snoozeWith(Tfrm_msg *w, const QString &unit, const QString &count)
    {
        // The menu's snooze entry only shows the panel; nothing is written until the panel's
        // button is pressed.
        w->Riproponidomani1->trigger();
        QVERIFY(w->pnl_riproponi->isVisible());
        // The unit radio is found by object name, so callers pass "rdb_gg", "rdb_ore" or
        // "rdb_min".
        w->pnl_riproponi->findChild<QRadioButton *>(unit)->setChecked(true);
        // setEditText bypasses the key filter that controls checks, so text typed by keys could
        // never reach the window this way.
        w->pnl_riproponi->cmb_ggmin->setEditText(count);
        QTest::mouseClick(w->pnl_riproponi->SpeedButton1, Qt::LeftButton);
    }

private Q_SLOTS:
    // One database for every case, emptied before each: making one takes long.
    void initTestCase()
    {
        m_db = std::make_unique<TempDatabase>();
    }

    void init()
    {
        // Clock and sound come first, so the clock is set before any window opens.
        m_clock = std::make_unique<SettableClock>(standingNow());
        m_sound = std::make_unique<WatchingSound>();
        // Clearing the table instead of making a database per case keeps ids rising, which
        // addDeadline's max(id) relies on.
        m_db->exec({QStringLiteral("DELETE FROM scadenze")});
        m_dm = m_db->connect(thisPc);
        // As the connection step leaves it.
        m_dm->open(m_dm->t_sca_timer, sql::generalList(*m_dm));
    }

    void cleanup()
    {
        // Deleting a null QPointer does nothing, so a window already closed and deleted is not
        // touched twice.
        delete m_window;
        // Reset after the window, since the window holds a reference to this connection.
        m_dm.reset();
        m_sound.reset();
        m_clock.reset();
    }

    void cleanupTestCase()
    {
        m_db.reset();
    }

    void controls()
    {
        // Built directly rather than through openDeadline or openPast: it stays hidden, plays
        // nothing and is not deleted on close, as the checks below show.
        Tfrm_msg w(*m_dm);
        QCOMPARE(w.objectName(), QStringLiteral("frm_msg"));
        QCOMPARE(w.windowTitle(), QStringLiteral("VELMORA"));
        // The mask includes the close button hint and the expected value leaves it out, so the
        // window shows a title but no close button.
        QCOMPARE(w.windowFlags() & (Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                    | Qt::WindowCloseButtonHint),
                 Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Equal minimum and maximum sizes fix the window's size.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.palette().color(QPalette::Window), QColor(0xB0, 0xD8, 0xFF));
        QVERIFY(!w.isVisible());
        QVERIFY(!w.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(m_sound->played().isEmpty());

        // Other cases look controls up by these names, for example snoozeWith's radios by
        // findChild.
        const QStringList names{"RunningText1", "lbl_ldata", "lbl_lora", "lbl_data_msg", "lbl_ora_msg", "lbl_sca_old",
                                "img_mail", "sbt_menu", "pnl_riproponi", "cmb_ggmin", "rdb_gg", "rdb_ore", "rdb_min",
                                "SpeedButton1", "memo_scad_msg", "pnl_letti", "sbt_lettii", "memo_errore",
                                "lbl_id_msg", "lbl_pc_msg", "lbl_giorni", "lbl_minuti", "lbl_ore", "pop_menu"};
        for (const QString &name : names)
            QVERIFY2(w.findChild<QWidget *>(name), qPrintable(name));
        // These hold data for the actions (id, addressee key, snooze counts) or belong to one mode
        // only, so they start hidden.
        for (const char *hidden : {"lbl_sca_old", "img_mail", "pnl_letti", "lbl_id_msg", "lbl_pc_msg", "lbl_giorni",
                                   "lbl_minuti", "lbl_ore"})
            QVERIFY2(w.findChild<QWidget *>(QLatin1String(hidden))->isHidden(), hidden);

        QCOMPARE(w.lbl_ldata->text(), QStringLiteral("DATA:"));
        QCOMPARE(w.lbl_lora->text(), QStringLiteral("ORA:"));
        QVERIFY(w.lbl_data_msg->font().bold() && w.lbl_ora_msg->font().bold() && w.lbl_sca_old->font().bold());
        QCOMPARE(w.lbl_sca_old->text(), QStringLiteral("Scadenze pregresse non visionate"));
        QCOMPARE(w.img_mail->toolTip(), QStringLiteral("Messaggio inviato a mezzo mail"));
        QVERIFY(!w.img_mail->pixmap().isNull());
        QCOMPARE(w.sbt_menu->text(), QStringLiteral("Menu"));
        QCOMPARE(w.sbt_lettii->text(), QStringLiteral("OK"));

        for (QPlainTextEdit *m : {w.memo_scad_msg, w.memo_errore}) {
            QVERIFY(m->isReadOnly());
            QCOMPARE(m->palette().color(QPalette::Base), QColor(0xE1, 0xF0, 0xFF));
        }
        QCOMPARE(w.memo_scad_msg->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(w.memo_scad_msg->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        QStringList entries;
        // Separators are written "-", other entries as objectName=text; rowDeletedMeanwhile finds
        // actions by these object names.
        for (QAction *a : w.pop_menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
        QCOMPARE(entries, (QStringList{"Ignoramessaggio1=Ignora messaggio", "-",
                                       "v_letto=Imposta come \"visionato\" senza eliminarlo",
                                       "Eliminamessaggio1=Elimina messaggio", "-",
                                       "Riproponidomani1=Riproponi fra..."}));

        SnoozePanel *p = w.pnl_riproponi;
        QComboBox *count = p->cmb_ggmin;
        QVERIFY(count->isEditable());
        // Items 1 to 30, with the first and last checked to pin the range.
        QCOMPARE(count->count(), 30);
        QCOMPARE(count->itemText(0), QStringLiteral("1"));
        QCOMPARE(count->itemText(29), QStringLiteral("30"));
        QCOMPARE(count->maxVisibleItems(), 15);
        QVERIFY(p->rdb_gg->isChecked());
        QCOMPARE(p->rdb_gg->text(), QStringLiteral("Giorni"));
        QCOMPARE(p->rdb_ore->text(), QStringLiteral("Ore"));
        QCOMPARE(p->rdb_min->text(), QStringLiteral("Minuti"));
        QVERIFY(p->SpeedButton1->text().isEmpty());
        QVERIFY(!p->SpeedButton1->icon().isNull());
        count->setEditText({});
        // Only digits get through typed keys: "1a-2 b34" becomes "123", and Backspace still works
        // on what remains.
        QTest::keyClicks(count->lineEdit(), QStringLiteral("1a-2 b34"));
        QCOMPARE(count->currentText(), QStringLiteral("123"));
        QTest::keyClick(count->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(count->currentText(), QStringLiteral("12"));
    }

    void runningCaption()
    {
        Tfrm_msg w(*m_dm);
        RunningText *caption = w.RunningText1;
        // The title is spaced letter by letter and scrolls only while the window is shown.
        QCOMPARE(caption->text(), QStringLiteral("S C A D E N Z A"));
        QVERIFY(caption->font().bold());
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(!caption->running());
        w.show();
        QVERIFY(caption->running());
        // On show the text starts just past the right edge, at an offset equal to the label's
        // width.
        QCOMPARE(caption->offset(), caption->width());
        caption->step();
        const int once = caption->offset();
        QVERIFY(once < caption->width());
        // Right to left until gone past the left edge, then in again at the right.
        int steps = 1;
        // Steps until the offset jumps back up, meaning the text left on the left and re-entered;
        // the 10000 cap keeps the loop finite if it never wraps.
        while (caption->offset() <= once && steps < 10000) {
            caption->step();
            ++steps;
        }
        QCOMPARE(caption->offset(), caption->width());
        // More than half the width in steps shows it travelled across the label, not a short jump.
        QVERIFY(steps > caption->width() / 2);
        // Hiding stops the scrolling, so no timer runs behind a hidden window.
        w.hide();
        QVERIFY(!caption->running());
    }

    void deadlineMode_data()
    {
        QTest::addColumn<bool>("mail");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << false << QString();
        QTest::newRow("mailed") << true << QString();
        QTest::newRow("mail failed") << true << QStringLiteral("Invio a preside@scuola.example non riuscito");
    }

    void deadlineMode()
    {
        QFETCH(bool, mail);
        QFETCH(QString, error);
        // Mail true shows img_mail; the error text appears only through showMailError, called
        // after the window is open.
        m_window = Tfrm_msg::openDeadline(*m_dm, {"7", "10/12/2026", "10.30", "Consiglio d'istituto", "tutti"}, mail);
        Tfrm_msg *w = m_window;
        // The mail goes out once the window is on screen; a failure shows after.
        QVERIFY(!w->memo_errore->isVisible());
        if (!error.isEmpty())
            w->showMailError(error);
        QCOMPARE(m_sound->played(), QStringList{alarmSound()});
        // A single false means one sound, played before the window was visible.
        QCOMPARE(m_sound->shownAtPlay(), QList<bool>{false});
        QVERIFY(w->isVisible());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        const QPoint centre = w->screen()->availableGeometry().center();
        // Placed before the frame is known: centred but for the frame's width.
        QVERIFY((w->frameGeometry().center() - centre).manhattanLength() <= 8);

        QCOMPARE(w->lbl_id_msg->text(), QStringLiteral("7"));
        QCOMPARE(w->lbl_data_msg->text(), QStringLiteral("10/12/2026"));
        QCOMPARE(w->lbl_ora_msg->text(), QStringLiteral("10.30"));
        QCOMPARE(w->memo_scad_msg->toPlainText(), QStringLiteral("Consiglio d'istituto"));
        QCOMPARE(w->lbl_pc_msg->text(), QStringLiteral("tutti"));
        QCOMPARE(w->img_mail->isVisible(), mail);
        QCOMPARE(w->memo_errore->isVisible(), !error.isEmpty());
        QCOMPARE(w->memo_errore->toPlainText(), error);
        QVERIFY(!w->pnl_riproponi->isVisible());
        QVERIFY(!w->lbl_sca_old->isVisible());
        QVERIFY(!w->pnl_letti->isVisible());
        QVERIFY(w->lbl_data_msg->isVisible() && w->sbt_menu->isVisible());
    }

    void menuAtButtonCentre_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");   // right: the context menu event it brings
        QTest::newRow("click") << Qt::LeftButton;
        QTest::newRow("right click") << Qt::RightButton;
    }

    void menuAtButtonCentre()
    {
        QFETCH(Qt::MouseButton, button);
        Tfrm_msg *w = openOn(QStringLiteral("1"), QStringLiteral("x"), thisPc);
        w->move(0, 0);   // room for the whole menu on the screen
        if (button == Qt::LeftButton) {
            QTest::mouseClick(w->sbt_menu, button);
        } else {
            // Built by hand with its local point (2,2) and that point's global position, since
            // this case covers the context menu event itself.
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2), w->sbt_menu->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w->sbt_menu, &rightClick);
        }
        // QTRY_VERIFY waits, as the menu may open only after events are processed.
        QTRY_VERIFY(w->pop_menu->isVisible());
        // The menu's top-left lands on the button's centre in screen coordinates.
        QCOMPARE(w->pop_menu->pos(), w->sbt_menu->mapToGlobal(w->sbt_menu->rect().center()));
        // Hidden so no open popup is left for the next case.
        w->pop_menu->hide();
    }

    void dragSurface_data()
    {
        QTest::addColumn<bool>("onField");
        QTest::newRow("own surface") << false;
        QTest::newRow("deadline text") << true;
    }

    void dragSurface()
    {
        QFETCH(bool, onField);
        Tfrm_msg *w = openOn(QStringLiteral("1"), QStringLiteral("x"), thisPc);
        const QPoint start = w->pos();
        const QPoint grip = onField ? w->memo_scad_msg->geometry().center() : QPoint(3, 3);
        // The grip at (3,3) must be bare window surface with no child under it; the memo's centre
        // has the text field under it.
        QCOMPARE(w->childAt(grip) == nullptr, !onField);
        QTest::mousePress(w, Qt::LeftButton, {}, grip);
        QTest::mouseMove(w, grip + QPoint(40, 25));
        QTest::mouseRelease(w, Qt::LeftButton, {}, grip + QPoint(40, 25));
        // Dragging the bare surface moves the window by the full 40 by 25 delta; pressing on the
        // text field leaves it where it was.
        QCOMPARE(w->pos(), onField ? start : start + QPoint(40, 25));
    }

    void ignore()
    {
        const QString id = standardRow();
        const QString before = rowOf(*m_db, id);
        ScriptedDialogs d;
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), thisPc);
        QSignalSpy reloaded(w, &Tfrm_msg::listsReloaded);
        // Ignore closes the window, writes nothing and does not reload the lists.
        w->Ignoramessaggio1->trigger();
        QVERIFY(windowGone(m_window));
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(rowOf(*m_db, id), before);
        VERIFY_DIALOGS_DONE(d);
    }

    void markSeen_data()
    {
        QTest::addColumn<QString>("pc");       // SQL value
        QTest::addColumn<QString>("key");      // as the window holds it
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("marks");   // this workstation's own marks afterwards
        // For a row of this workstation the seen mark goes on the row itself, with no
        // per-workstation mark.
        QTest::newRow("this workstation") << "'10.0.0.1'" << thisPc
                                          << "Consiglio d'istituto|10/12/2026|10.30|10.0.0.1|preside@scuola.example|S"
                                          << QStringList{};
        // letto too, for older copies; this workstation's mark for itself.
        QTest::newRow("everyone") << "'tutti'" << "tutti"
                                  << "Consiglio d'istituto|10/12/2026|10.30|tutti|preside@scuola.example|S"
                                  << QStringList{thisPc};
        // Only the mark is written: the addressee stays as it was.
        QTest::newRow("no addressee") << "NULL" << ""
                                      << "Consiglio d'istituto|10/12/2026|10.30|<null>|preside@scuola.example|S"
                                      << QStringList{};
    }

    void markSeen()
    {
        QFETCH(QString, pc);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, marks);
        const QString id = standardRow(pc);
        ScriptedDialogs d;
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), key);
        QSignalSpy reloaded(w, &Tfrm_msg::listsReloaded);
        // One reload follows the mark, checked on listsReloaded below.
        w->v_letto->trigger();
        QVERIFY(windowGone(m_window));
        QCOMPARE(rowOf(*m_db, id), stored);
        QCOMPARE(marksOf(*m_db, id), marks);
        QCOMPARE(reloaded.count(), 1);
        VERIFY_DIALOGS_DONE(d);

        // The general list is read again with the seen mark computed per workstation (seenHere)
        // and mail third, at column 2.
        QCOMPARE(m_dm->t_sca.sql(), QStringLiteral("select data, ora, mail, scadenza, ") + seenHere
                                        + QStringLiteral(", pc, id from scadenze WHERE (pc='tutti' OR pc='10.0.0.1') ORDER BY data,ora"));
        QCOMPARE(m_dm->t_sca.columnName(2).toLower(), QStringLiteral("mail"));
        // The day list is built for the clock's day, written '12/10/2026', that is 10 December.
        QCOMPARE(m_dm->t_sca_gg.sql(), QStringLiteral("select data, ora, scadenza, mail, ") + seenHere
                                           + QStringLiteral(", pc, id from scadenze WHERE (pc='tutti' OR pc='10.0.0.1') "
                                                            "AND data='12/10/2026' ORDER BY data,ora"));
        // The calendar list was read again: it sees the mark.
        QCOMPARE(m_dm->t_sca_timer.locate(QStringLiteral("id;letto"), {id.toLongLong(), QStringLiteral("S")}, false),
                 pc != QLatin1String("NULL"));
    }

    // Marking seen and the snooze write the stored text back exactly, line
    // breaks and non-breaking spaces included.
    void textWrittenBackAsStored_data()
    {
        QTest::addColumn<bool>("snooze");
        QTest::newRow("marked seen") << false;
        QTest::newRow("proposed again") << true;
    }

    void textWrittenBackAsStored()
    {
        QFETCH(bool, snooze);
        // CR LF, a lone CR and a non-breaking space, which a text control could change when the
        // text is read back from it.
        const QString text = QStringLiteral("Riga uno\r\nriga due\rriga\u00A0tre");
        // The text has no quotes, so it goes into the literal as it is; mail is an empty string
        // and letto NULL.
        const QString id = addDeadline(*m_db, QStringLiteral("'12/10/2026', '10.30', '") + text
                                                   + QStringLiteral("', '', NULL, '10.0.0.1'"));
        ScriptedDialogs d;
        Tfrm_msg *w = openOn(id, text, thisPc);
        if (snooze)
            snoozeWith(w, QStringLiteral("rdb_gg"), QStringLiteral("1"));
        else
            w->v_letto->trigger();
        QVERIFY(windowGone(m_window));
        // Only the text field is compared, the first before the separator.
        QCOMPARE(rowOf(*m_db, id).section(QLatin1Char('|'), 0, 0), text);
        VERIFY_DIALOGS_DONE(d);
    }

    void remove_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void remove()
    {
        QFETCH(bool, yes);
        const QString id = standardRow();
        const QString before = rowOf(*m_db, id);
        ScriptedDialogs d;
        // The one box is answered yes or no before the action is triggered.
        yes ? d.yes() : d.no();
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), thisPc);
        QSignalSpy reloaded(w, &Tfrm_msg::listsReloaded);
        w->Eliminamessaggio1->trigger();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("question: Eliminare Scadenza?")});
        VERIFY_DIALOGS_DONE(d);
        // Yes deletes, closes and reloads once; no keeps the row and leaves the window on screen.
        QCOMPARE(windowGone(m_window), yes);
        QCOMPARE(rowOf(*m_db, id), yes ? QString() : before);
        QCOMPARE(reloaded.count(), yes ? 1 : 0);
        if (yes) {
            // After a delete both lists are rebuilt with their usual statements, the day list for
            // the clock's date.
            QCOMPARE(m_dm->t_sca.sql(), sql::generalList(*m_dm));
            QCOMPARE(m_dm->t_sca_gg.sql(), sql::dayList(*m_dm, standingNow().date()));
        } else {
            QVERIFY(m_window->isVisible());
        }
    }

    void snooze_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("moment");   // dd/mm/yyyy|hh.mm
        QTest::addColumn<QStringList>("counts"); // days, hours, minutes
        // The new moment is counted from the clock, seconds dropped: 10.30.20 plus 3 days gives
        // 13/12/2026 10.30, and 30 days crosses into 2027.
        QTest::newRow("3 days") << QTime(10, 30, 20) << "rdb_gg" << "3" << "13/12/2026|10.30" << QStringList{"3", "0", "0"};
        QTest::newRow("30 days, next year") << QTime(10, 30, 20) << "rdb_gg" << "30" << "09/01/2027|10.30" << QStringList{"30", "0", "0"};
        QTest::newRow("days typed with a zero first") << QTime(10, 30, 20) << "rdb_gg" << "05" << "15/12/2026|10.30" << QStringList{"05", "0", "0"};
        // With hours or minutes only the time moves and wraps past midnight while the date stays:
        // 22.30 plus 2 hours gives 00.30 on 10/12/2026; 30 hours from 10.30 gives 16.30.
        QTest::newRow("2 hours at 22.30") << QTime(22, 30, 5) << "rdb_ore" << "2" << "10/12/2026|00.30" << QStringList{"0", "2", "0"};
        QTest::newRow("30 hours") << QTime(10, 30, 20) << "rdb_ore" << "30" << "10/12/2026|16.30" << QStringList{"0", "30", "0"};
        QTest::newRow("45 minutes") << QTime(10, 30, 20) << "rdb_min" << "45" << "10/12/2026|11.15" << QStringList{"0", "0", "45"};
        QTest::newRow("90 minutes at 23.50") << QTime(23, 50, 0) << "rdb_min" << "90" << "10/12/2026|01.20" << QStringList{"0", "0", "90"};
    }

    void snooze()
    {
        QFETCH(QTime, now);
        QFETCH(QString, unit);
        QFETCH(QString, count);
        QFETCH(QString, moment);
        QFETCH(QStringList, counts);
        // Today's date at the row's time, so only the time of day differs between rows.
        m_clock->set(QDateTime(standingNow().date(), now));
        // A row with no mail, already seen and no addressee, to see what a snooze clears and what
        // it keeps.
        const QString id = addDeadline(*m_db, QStringLiteral("'12/10/2026', '10.30', 'L''ora dell''assemblea', NULL, 'S', NULL"));
        ScriptedDialogs d;
        Tfrm_msg *w = openOn(id, QStringLiteral("L'ora dell'assemblea"), {});
        QSignalSpy reloaded(w, &Tfrm_msg::listsReloaded);
        snoozeWith(w, unit, count);
        // The hidden labels keep the count as typed for the chosen unit ("05" stays "05") and 0
        // for the other two.
        QCOMPARE((QStringList{w->lbl_giorni->text(), w->lbl_ore->text(), w->lbl_minuti->text()}), counts);
        QVERIFY(windowGone(m_window));
        // The moment alone, unseen again: the addressee stays as it was.
        QCOMPARE(rowOf(*m_db, id), QStringLiteral("L'ora dell'assemblea|") + moment + QStringLiteral("|<null>|<null>|<null>"));
        QCOMPARE(reloaded.count(), 1);
        VERIFY_DIALOGS_DONE(d);
        QCOMPARE(m_dm->t_sca.sql(), sql::generalList(*m_dm));
    }

    void snoozeKeepsAddressee()
    {
        const QString id = standardRow();
        ScriptedDialogs d;
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), thisPc);
        snoozeWith(w, QStringLiteral("rdb_gg"), QStringLiteral("1"));
        QVERIFY(windowGone(m_window));
        // The date moves one day and the seen mark is cleared; addressee, mail and time stay.
        QCOMPARE(rowOf(*m_db, id), QStringLiteral("Consiglio d'istituto|11/12/2026|10.30|10.0.0.1|preside@scuola.example|<null>"));
        VERIFY_DIALOGS_DONE(d);
        // The calendar list was read again and has the row at its new date, 11 December.
        QVERIFY(m_dm->t_sca_timer.locate(QStringLiteral("id"), {id.toLongLong()}, false));
        QCOMPARE(m_dm->t_sca_timer.value(QStringLiteral("data")).toDate(), QDate(2026, 12, 11));
    }

    void snoozeRefused_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::newRow("empty") << "rdb_gg" << "";
        QTest::newRow("zero days") << "rdb_gg" << "0";
        QTest::newRow("zero hours") << "rdb_ore" << "0";
        QTest::newRow("zeros, minutes") << "rdb_min" << "000";
        // These three are set with setEditText, as a paste would; typed keys could not enter them.
        QTest::newRow("pasted letters") << "rdb_gg" << "abc";
        QTest::newRow("pasted sign") << "rdb_ore" << "-2";
        QTest::newRow("pasted blank") << "rdb_min" << " 5";
    }

    void snoozeRefused()
    {
        QFETCH(QString, unit);
        QFETCH(QString, count);
        const QString id = standardRow();
        const QString before = rowOf(*m_db, id);
        ScriptedDialogs d;
        // One OK, for the noCount box.
        d.ok();
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), thisPc);
        QSignalSpy reloaded(w, &Tfrm_msg::listsReloaded);
        snoozeWith(w, unit, count);
        QCOMPARE(d.texts(), QStringList{noCount});
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(!windowGone(m_window));
        // The window and its panel stay up, so another count can be entered.
        QVERIFY(w->isVisible() && w->pnl_riproponi->isVisible());
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(rowOf(*m_db, id), before);
    }

    void rowDeletedMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("mark seen") << "v_letto" << QStringList{"ok"} << QStringList{deletedMeanwhile};
        QTest::newRow("snooze") << "Riproponidomani1" << QStringList{"ok"} << QStringList{deletedMeanwhile};
        // Deleting a row already gone shows only the question: no further box, and the window
        // closes.
        QTest::newRow("delete") << "Eliminamessaggio1" << QStringList{"yes"} << QStringList{"question: Eliminare Scadenza?"};
    }

    void rowDeletedMeanwhile()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        const QString id = standardRow();
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), thisPc);
        const auto other = m_db->connect(otherPc);
        // Deleted after the window opened, so the window still holds an id with no row behind it.
        other->run(QStringLiteral("DELETE FROM scadenze WHERE id=") + id);

        ScriptedDialogs d;
        script(d, answers);
        if (action == QLatin1String("Riproponidomani1"))
            snoozeWith(w, QStringLiteral("rdb_gg"), QStringLiteral("2"));
        else
            w->findChild<QAction *>(action)->trigger();
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(windowGone(m_window));
        QCOMPARE(rowOf(*m_db, id), QString());
    }

    // The refusal names the workstation that holds the row, and the window
    // stays open for the answer to be given again.
    void rowLockedElsewhere_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("mark seen") << "v_letto" << QStringList{"ok"}
                                   << QStringList{QStringLiteral("error: Probabile record bloccato da altro utente!\n") + heldElsewhere};
        // Marking seen and snoozing differ by one exclamation mark; both end with the holder's
        // name and the note that the window stays open.
        QTest::newRow("snooze") << "Riproponidomani1" << QStringList{"ok"}
                                << QStringList{QStringLiteral("error: Probabile record bloccato da altro utente!!\n") + heldElsewhere};
        QTest::newRow("delete") << "Eliminamessaggio1" << QStringList{"yes", "ok"}
                                << QStringList{"question: Eliminare Scadenza?",
                                               QStringLiteral("error: Scadenza già eliminata o bloccata da un altro utente!\n") + heldElsewhere};
    }

    void rowLockedElsewhere()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        const QString id = standardRow();
        const QString before = rowOf(*m_db, id);
        const auto other = m_db->connect(otherPc);
        // The other connection's transaction holds the row lock until sblocca below.
        QVERIFY(other->blocca(lockDeadline, id.toLongLong()));
        // Opened after the lock, so the window is refused on its first answer, not on opening.
        Tfrm_msg *w = openOn(id, QStringLiteral("Consiglio d'istituto"), thisPc);
        QSignalSpy reloaded(w, &Tfrm_msg::listsReloaded);

        ScriptedDialogs d;
        script(d, answers);
        if (action == QLatin1String("Riproponidomani1"))
            snoozeWith(w, QStringLiteral("rdb_ore"), QStringLiteral("1"));
        else
            w->findChild<QAction *>(action)->trigger();
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        // The window stays open, with no reload, so the answer can be given again.
        QVERIFY(!windowGone(m_window));
        QVERIFY(m_window->isVisible());
        QCOMPARE(reloaded.count(), 0);
        // The lock is let go before the row is read back.
        other->sblocca(QStringLiteral("1"));
        QCOMPARE(rowOf(*m_db, id), before);
    }

    void pastMode()
    {
        addDeadline(*m_db, QStringLiteral("'12/09/2026', '09.00', 'Scrutini', NULL, NULL, '10.0.0.1'"));
        // letto 'N' counts as not seen, so this row is listed along with the NULL one.
        addDeadline(*m_db, QStringLiteral("'12/10/2026', '08.15', 'Collegio d''istituto', 'a@b.example', 'N', 'tutti'"));
        fb::ResultSet rows;
        m_dm->open(rows, sql::pastUnseen(*m_dm, standingNow()));
        m_window = Tfrm_msg::openPast(*m_dm, rows);
        Tfrm_msg *w = m_window;
        QCOMPARE(m_sound->played(), QStringList{alarmSound()});
        QCOMPARE(m_sound->shownAtPlay(), QList<bool>{false});
        QVERIFY(w->isVisible());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        // One line per row, "- text  DATA: dd/mm/yyyy  ORA: hh.mm", without wrapping, so each
        // deadline stays on one line.
        QCOMPARE(w->memo_scad_msg->toPlainText(), QStringLiteral("- Scrutini  DATA: 09/12/2026  ORA: 09.00\n"
                                                                 "- Collegio d'istituto  DATA: 10/12/2026  ORA: 08.15"));
        QCOMPARE(w->memo_scad_msg->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(w->lbl_sca_old->isVisible());
        // The single-deadline controls and the snooze panel are hidden; the OK panel takes the
        // menu's place.
        for (QWidget *hidden : std::initializer_list<QWidget *>{w->lbl_ldata, w->lbl_lora, w->lbl_data_msg, w->lbl_ora_msg,
                                w->sbt_menu, w->img_mail, w->pnl_riproponi})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        QVERIFY(w->pnl_letti->isVisible() && w->sbt_lettii->isVisible());
        QVERIFY(w->memo_errore->isVisible());
        // The error memo is shown in this mode but stays empty.
        QVERIFY(w->memo_errore->toPlainText().isEmpty());
        QVERIFY(w->lbl_id_msg->text().isEmpty() && w->lbl_pc_msg->text().isEmpty());
    }

    void pastOk_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("lockedBy");   // "", "this" (its own editor), "other"
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("seen");   // letto of each row afterwards
        QTest::addColumn<bool>("closes");
        // letto of each row in ids order; the fourth is another workstation's, the fifth is in the
        // next minute, the sixth was already seen.
        const QStringList before{"<null>", "N", "<null>", "<null>", "<null>", "S"};
        // Marking sets S on the three listed rows, the 'N' among them.
        const QStringList marked{"S", "S", "S", "<null>", "<null>", "S"};
        QTest::newRow("Yes") << QStringList{"yes"} << "" << QStringList{pastQuestion} << marked << true;
        QTest::newRow("No") << QStringList{"no"} << "" << QStringList{pastQuestion} << before << true;
        QTest::newRow("Yes, own lock released") << QStringList{"yes"} << "this" << QStringList{pastQuestion} << marked << true;
        QTest::newRow("Yes, locked elsewhere") << QStringList{"yes", "ok"} << "other"
                                               << QStringList{pastQuestion, QStringLiteral("error: Probabile record bloccato da altro utente!\n") + heldElsewhere}
                                               << before << false;
    }

    void pastOk()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, lockedBy);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, seen);
        QFETCH(bool, closes);
        const QStringList ids{
            addDeadline(*m_db, QStringLiteral("'12/09/2026', '09.00', 'Scrutini', NULL, NULL, '10.0.0.1'")),
            addDeadline(*m_db, QStringLiteral("'12/10/2026', '08.15', 'Collegio', NULL, 'N', 'tutti'")),
            addDeadline(*m_db, QStringLiteral("'12/10/2026', '10.30', 'Questo minuto', NULL, NULL, '10.0.0.1'")),
            addDeadline(*m_db, QStringLiteral("'12/09/2026', '09.00', 'Altrui', NULL, NULL, '10.0.0.2'")),
            addDeadline(*m_db, QStringLiteral("'12/10/2026', '10.31', 'Fra un minuto', NULL, NULL, 'tutti'")),
            addDeadline(*m_db, QStringLiteral("'12/08/2026', '09.00', 'Già vista', NULL, 'S', '10.0.0.1'"))};
        // Made in every row so the sblocca below always has a connection to call.
        const auto other = m_db->connect(otherPc);
        if (lockedBy == QLatin1String("this"))
            QVERIFY(m_dm->blocca(lockDeadline, ids[0].toLongLong()));
        else if (lockedBy == QLatin1String("other"))
            QVERIFY(other->blocca(lockDeadline, ids[0].toLongLong()));

        fb::ResultSet rows;
        m_dm->open(rows, sql::pastUnseen(*m_dm, standingNow()));
        // Three rows: the 10.30 row is in the current minute and still listed, while 10.31, the
        // other workstation's and the already seen one are not.
        QCOMPARE(rows.rowCount(), 3);
        Tfrm_msg *w = Tfrm_msg::openPast(*m_dm, rows);
        m_window = w;
        ScriptedDialogs d;
        script(d, answers);
        QTest::mouseClick(w->sbt_lettii, Qt::LeftButton);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        // A lock elsewhere keeps the window open and marks none of the three, not even the two
        // nobody held.
        QCOMPARE(windowGone(m_window), closes);
        other->sblocca(QStringLiteral("1"));
        if (lockedBy == QLatin1String("this"))
            QVERIFY(!m_dm->tr_blocca.active());

        QStringList letto;
        for (const QString &id : ids)
            letto << rowOf(*m_db, id).section(QLatin1Char('|'), 5);
        QCOMPARE(letto, seen);
    }

    void installSounds_data()
    {
        QTest::addColumn<QString>("existing");   // a file already there, relative to the root
        QTest::addColumn<QString>("alarmAt");    // where alarmSound() points, relative to the root
        QTest::newRow("none") << "" << "Velmora/Allarme/Allarme.wav";
        QTest::newRow("the office's own alarm") << "Velmora/Allarme/Allarme.wav" << "Velmora/Allarme/Allarme.wav";
        QTest::newRow("spelt in capitals") << "VELMORA/ALLARME/ALLARME.WAV" << "VELMORA/ALLARME/ALLARME.WAV";
    }

    void installSounds()
    {
        QFETCH(QString, existing);
        QFETCH(QString, alarmAt);
        QTemporaryDir root;
        // The variable is pointed at a temporary root and put back by the guard even if a check
        // returns early.
        const QByteArray previous = qgetenv("VELMORA_ROOT");
        qputenv("VELMORA_ROOT", root.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("VELMORA_ROOT", previous); });
        // Marked content for a file that already exists, to tell it apart from the shipped sound.
        const QByteArray own("RIFF own sound");
        if (!existing.isEmpty()) {
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(existing).path()));
            QFile f(root.filePath(existing));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(own);
        }

        // Qualified because the unqualified name here would find this slot, not the library
        // function.
        velmora::installSounds();

        // An alarm already there is used as spelt, capitals included; otherwise the path is under
        // Velmora/Allarme.
        QCOMPARE(alarmSound(), root.filePath(alarmAt));
        auto contents = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray shippedAlarm = contents(QStringLiteral(":/sounds/Allarme.wav"));
        const QByteArray shippedMessage = contents(QStringLiteral(":/sounds/Messaggio.wav"));
        // The shipped alarm has the RIFF header with WAVE at byte 8; the message sound must differ
        // from it.
        QVERIFY(shippedAlarm.startsWith("RIFF") && shippedAlarm.mid(8, 4) == "WAVE");
        QVERIFY(shippedMessage.startsWith("RIFF") && shippedMessage != shippedAlarm);
        // An existing alarm keeps its own bytes; only a missing one is written from the shipped
        // copy.
        QCOMPARE(contents(alarmSound()), existing.isEmpty() ? shippedAlarm : own);
        QCOMPARE(contents(messageSound()), shippedMessage);
        // The message sound is put in the same folder as the alarm, even when that folder is spelt
        // in capitals, and left writable.
        QCOMPARE(QFileInfo(messageSound()).absolutePath(), QFileInfo(alarmSound()).absolutePath());
        QVERIFY(QFileInfo(messageSound()).isWritable());

        // A missing one comes back; the other stays as it is.
        QFile::remove(messageSound());
        // Run a second time, only the removed message sound is written again.
        velmora::installSounds();
        QCOMPARE(contents(messageSound()), shippedMessage);
        QCOMPARE(contents(alarmSound()), existing.isEmpty() ? shippedAlarm : own);
    }
};

// Creates the application the widgets need and runs each slot, with init and cleanup around each
// case.
QTEST_MAIN(TestAlarmWindow)
#include "test_alarm_window.moc"
