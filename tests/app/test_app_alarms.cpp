// No window of the program keeps an alarm from being answered: a deadline
// rings while the export window, its save dialog, a page's message box or a
// preview is open, and its alarm window takes the user's click all the same;
// an alarm window's own box never outlives it.
// The real Qt boxes and dialogs, under the offscreen platform; the clicks go
// through the window system, which holds them back from a blocked window.
#include "MainWindow.h"
#include "alarms/Fmsg.h"
#include "alarms/Scan.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "deadlines/DeadlineEditor.h"
#include "platform/Dialogs.h"
#include "support/RecordingSound.h"
#include "support/ScriptedDialogs.h"
#include "support/SettableClock.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace velmora;

namespace {

const QDate today(2026, 12, 10);

struct Workstation : test::MainWindow {
    explicit Workstation(const QString &file) : MainWindow((file + QLatin1Char('\n')).toUtf8()) {}
    ~Workstation()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tfrm_msg *>(w) || w->objectName() == QLatin1String("report_preview"))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
    }

    test::RecordingSound sound;
};

// The alarm windows on screen.
QList<Tfrm_msg *> alarmWindows()
{
    QList<Tfrm_msg *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *msg = qobject_cast<Tfrm_msg *>(w); msg && msg->isVisible())
            out << msg;
    return out;
}

// A click on the window's "Menu" button as the user makes it, through the
// window system; true when the menu opened.
bool menuOpensOnClick(Tfrm_msg &w)
{
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.sbt_menu->mapTo(&w, w.sbt_menu->rect().center()));
    const bool opened = w.pop_menu->isVisible();
    w.pop_menu->hide();
    return opened;
}

} // namespace

class TestAlarmWhileOpen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answeredWhileOpen_data()
    {
        QTest::addColumn<QString>("open");   // what is on screen when the deadline rings
        QTest::newRow("export window") << "export";
        QTest::newRow("its save dialog") << "save dialog";
        QTest::newRow("a page's message box") << "message box";
        QTest::newRow("a preview") << "preview";
    }

    void answeredWhileOpen()
    {
        QFETCH(QString, open);
        const test::TempDatabase db;
        db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/10/2026', '10.30', 'Consiglio', 'tutti')")});
        test::SettableClock clock(QDateTime(today, QTime(10, 29, 40)));
        Workstation w(db.file());
        w.frm->connectTick();
        QVERIFY(w.dm.connected());

        bool opened = false;
        // The deadline rings; the user opens its menu, then marks it seen.
        const std::function<void()> ring = [&] {
            clock.set(QDateTime(today, QTime(10, 30, 0, 50)));
            w.frm->scan()->tick(QDateTime(today, QTime(10, 30)));
            const QList<Tfrm_msg *> alarms = alarmWindows();
            if (alarms.size() != 1)
                return;
            opened = menuOpensOnClick(*alarms.first());
            alarms.first()->v_letto->trigger();
        };
        // Rings while the modal box or dialog the step opens is on screen, then closes it.
        auto ringUnder = [&](const std::function<void()> &step) {
            setDialogs(nullptr);
            QTimer::singleShot(0, &*w.frm, [&] {
                ring();
                if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    box->reject();
            });
            step();
            setDialogs(&w.dialogs);
        };

        if (open == QLatin1String("export")) {
            w.trigger("Esportacalendario1");
            auto *exporting = w.frm->findChild<QWidget *>(QStringLiteral("frm_cal"));
            QVERIFY(exporting && exporting->isVisible());
            ring();
            exporting->close();
        } else if (open == QLatin1String("save dialog")) {
            w.trigger("Esportacalendario1");
            auto *exporting = w.frm->findChild<QWidget *>(QStringLiteral("frm_cal"));
            ringUnder([&] { QTest::mouseClick(exporting->findChild<QPushButton *>(QStringLiteral("bbt_esporta")), Qt::LeftButton); });
            exporting->close();
        } else if (open == QLatin1String("message box")) {
            w.trigger("v_scad");
            QVERIFY(w.frm->isVisible());
            // "Inserisci" with nothing typed: "Dati mancanti!".
            auto *insert = w.frm->findChild<QPushButton *>(QStringLiteral("bbt_ins"));
            ringUnder([&] { QTest::mouseClick(insert, Qt::LeftButton); });
        } else {
            w.trigger("Elencoscadenze1");
            QWidget *preview = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("report_preview") && top->isVisible())
                    preview = top;
            QVERIFY(preview);
            ring();
        }

        QVERIFY2(opened, "the alarm window did not take the click");
        const auto reader = db.connect(QStringLiteral("reader"));
        reader->open(reader->t_sca, QStringLiteral("select letto from scadenze"));
        QCOMPARE(reader->t_sca.value(0, 0).toString(), QStringLiteral("S"));
        VERIFY_DIALOGS_DONE(w.dialogs);
    }

    // The list of past deadlines asks, in a real box, whether to mark them,
    // when a jump of the clock brings a new list: the box stays over the
    // window that asked, which is not destroyed under it; the answer is
    // carried out, then that window goes and the new list stays.
    void pastListReplacedUnderItsBox()
    {
        const test::TempDatabase db;
        db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/09/2026', '09.00', 'Scrutini', 'tutti')"),
                 QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/10/2026', '10.05', 'Collegio', 'tutti')")});
        test::SettableClock clock(QDateTime(today, QTime(10, 0, 20)));
        Workstation w(db.file());
        w.frm->connectTick();
        QCOMPARE(alarmWindows().size(), 1);
        const QPointer<Tfrm_msg> asking = alarmWindows().first();

        bool overAsking = false;
        bool survived = false;
        setDialogs(nullptr);
        QTimer::singleShot(0, &*w.frm, [&] {
            clock.set(QDateTime(today, QTime(10, 10, 20)));
            w.frm->scan()->tick(QDateTime(today, QTime(10, 10)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            survived = !asking.isNull();
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            overAsking = box->parentWidget() == asking;
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(asking->sbt_lettii, Qt::LeftButton);
        setDialogs(&w.dialogs);
        QVERIFY(survived);
        QVERIFY(overAsking);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(asking.isNull());
        QCOMPARE(alarmWindows().size(), 1);
        QCOMPARE(alarmWindows().first()->memo_scad_msg->toPlainText(),
                 QStringLiteral("- Scrutini  DATA: 09/12/2026  ORA: 09.00\n- Collegio  DATA: 10/12/2026  ORA: 10.05"));
        const auto reader = db.connect(QStringLiteral("reader"));
        reader->open(reader->t_sca, QStringLiteral("select pc from scadenze_viste order by id_scadenza"));
        QCOMPARE(reader->t_sca.rowCount(), 2);
        VERIFY_DIALOGS_DONE(w.dialogs);
    }

    // The program ends with the list at start still on screen: the log
    // says it was closed without an answer, before the server is left.
    void endsWithTheListOpen()
    {
        const test::TempDatabase db;
        db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/09/2026', '09.00', 'Scrutini', 'tutti')")});
        test::SettableClock clock(QDateTime(today, QTime(10, 0, 20)));
        Workstation w(db.file());
        w.frm->connectTick();
        QCOMPARE(alarmWindows().size(), 1);
        clock.set(QDateTime(today, QTime(10, 1)));
        w.frm->closeForGood();
        QVERIFY(w.frm->programEnded());
        const auto reader = db.connect(QStringLiteral("reader"));
        reader->open(reader->t_sca, QStringLiteral("select scadenza, modo, risposta, risposta_ora from avvisi"));
        QCOMPARE(reader->t_sca.rowCount(), 1);
        QCOMPARE(reader->t_sca.value(0, 2).toString(), QStringLiteral("chiuso senza risposta"));
        QCOMPARE(reader->t_sca.value(0, 3).toDateTime(), QDateTime(today, QTime(10, 1)));
        VERIFY_DIALOGS_DONE(w.dialogs);
    }
};

QTEST_MAIN(TestAlarmWhileOpen)
#include "test_app_alarms.moc"
