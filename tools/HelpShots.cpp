// Takes the pictures of the user guide from the program's real windows, on
// the offscreen platform, over a sample office made for the purpose: the
// pictures show the pages as they are built, never an old drawing.
//   velmora_helpshots <folder>
// Writes one PNG file per page or window into the folder; ends with an
// error, and the build with it, when one cannot be made.
#include "alarms/AlarmDeadline.h"
#include "alarms/Fmsg.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "db/Schema.h"
#include "db/Upgrade.h"
#include "messages/Fsms.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "report/PreviewWindow.h"
#include "report/Print.h"
#include "widgets/RunningText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

using namespace velmora;

namespace {

// The office stands still on a December morning.
class StillClock : public Clock {
public:
    // The time never moves, so every page that shows the current moment or counts toward a
    // deadline comes out the same on each run.
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 10), QTime(10, 30)); }
};

// Every sound request is dropped, so the run makes no noise while pages and alarms open.
class Silence : public Sound {
public:
    void play(const QString &) override {}
};

// No box may wait for an answer during the build: each is answered No, and
// told on the terminal.
class NoBoxes : public Dialogs {
public:
    // The comma operator runs told first and then yields false, so every question counts as
    // answered No.
    bool question(const QString &text) override { return told(text), false; }
    void warning(const QString &text) override { told(text); }
    void information(const QString &text) override { told(text); }
    void error(const QString &text) override { told(text); }
    void plain(const QString &text) override { told(text); }
    // Like the file requests below, an input request is counted and reported, and hands nothing
    // back, as if cancelled.
    std::optional<QString> input(const QString &, const QString &text, const QString &) override
    {
        told(text);
        return std::nullopt;
    }
    QString openFile(const QString &text, const QString &, const QString &) override { return told(text), QString(); }
    QString saveFile(const QString &text, const QString &, const QString &) override { return told(text), QString(); }
    // Counts the boxes of every kind; main fails the run when any was raised, even if every
    // picture was saved.
    int boxes = 0;

private:
    // Each box adds one to the count and prints its text to standard error, so the log shows which
    // page asked for an answer.
    void told(const QString &text)
    {
        ++boxes;
        QTextStream(stderr) << "velmora_helpshots: box during the pictures: " << text << '\n';
    }
};

// A preview is taken as a picture instead of waiting on screen.
class PictureOfPreview : public report::Preview {
public:
    // The window lives only for this call, but the grabbed image stays in picture, and each later
    // preview replaces it. processEvents lets the shown window paint before grab reads it.
    void show(const report::Report &report) override
    {
        report::PreviewWindow window(report);
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        picture = window.grab().toImage();
    }
    // Null until a preview is shown; main saves it after the deadline list entry, and a null
    // picture makes save fail.
    QImage picture;
};

// Run one statement at a time, in this order, on the fresh database after the schema upgrades. The
// rows fill the pages that main pictures.
const QStringList sampleOffice{
    "UPDATE ente SET denom='Istituto Comprensivo \"Alessandro Manzoni\"', cm='LCIC80000X', indir='Via Roma 1', "
    "comune='Lecco', pr='LC', tel='0341 123456', mail='segreteria@icmanzoni.example'",
    "INSERT INTO client (utente, pc) VALUES ('Rossi Maria', '10.0.0.7')",
    "INSERT INTO client (utente, pc) VALUES ('Bianchi Anna', '10.0.0.8')",
    "INSERT INTO client (utente, pc) VALUES ('Verdi Luca', '10.0.0.9')",
    "INSERT INTO festivita (giorno, mese, festa) VALUES (8, 12, 'Immacolata Concezione')",
    "INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')",
    "INSERT INTO festivita (giorno, mese, festa) VALUES (26, 12, 'Santo Stefano')",
    "INSERT INTO festivita (giorno, mese, festa) VALUES (1, 1, 'Capodanno')",
    "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (15, 1, '09.00', 'Iscrizioni alle classi prime')",
    "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (31, 3, '12.00', 'Organico del personale docente')",
    "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (30, 6, '10.00', 'Relazione finale sul programma annuale')",
    "INSERT INTO scadenze (data, ora, scadenza, pc, letto) VALUES ('12/10/2026', '11.00', 'Consegna dei registri di classe', 'tutti', '')",
    "INSERT INTO scadenze (data, ora, scadenza, pc, letto) VALUES ('12/10/2026', '15.30', 'Collegio dei docenti', 'tutti', '')",
    "INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('12/14/2026', '09.00', 'Richiesta preventivi per la gita', '10.0.0.7', 'preside@icmanzoni.example')",
    "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/18/2026', '12.00', 'Scrutini del primo quadrimestre: calendario', 'tutti')",
    "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/22/2026', '10.00', 'Auguri al personale', 'tutti')",
    "INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, tentata, tentativi, risposta) "
    "VALUES (3, '12/09/2026', '09.00', 'Richiesta preventivi per la gita', 'preside@icmanzoni.example', '10.0.0.7', "
    "'inviata', '2026-12-09 09:00:00', '2026-12-09 09:00:02', 1, '250 2.0.0 OK: queued')",
    "INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, tentata, tentativi, risposta) "
    "VALUES (4, '12/10/2026', '08.00', 'Rinnovo del contratto di pulizia', 'dsga@icmanzoni.example', '10.0.0.7', "
    "'non inviata', '2026-12-09 08:00:00', '2026-12-10 07:55:00', 288, 'Failed to connect to smtp.icmanzoni.example port 587')",
    "UPDATE parametri SET smtp='smtp.icmanzoni.example', porta_smtp='587', user_name='segreteria', pw='********', "
    "mail_mitt='segreteria@icmanzoni.example', nome_mitt='Segreteria IC Manzoni', oggetto='AVVISO/SCADENZA', "
    "msg_inizio='Gentile collega,', msg_fine='La segreteria', ind_mail='preside@icmanzoni.example'",
};

// Fails, printing the file name, when the picture is null, has one colour only, or cannot be
// written as PNG; otherwise writes it and returns true.
bool save(const QImage &picture, const QString &file)
{
    // A picture of one colour only is a window that drew nothing.
    bool drawn = false;
    // scaled ignores the aspect ratio by default, so any window becomes at most 4096 pixels to
    // compare. The loops stop at the first pixel that differs from the top-left one; a window left
    // all white never sets drawn.
    const QImage small = picture.scaled(64, 64);
    for (int y = 0; y < small.height() && !drawn; ++y)
        for (int x = 1; x < small.width() && !drawn; ++x)
            drawn = small.pixel(x, y) != small.pixel(0, 0);
    if (picture.isNull() || !drawn || !picture.save(file, "PNG")) {
        QTextStream(stderr) << "velmora_helpshots: cannot make " << file << '\n';
        return false;
    }
    return true;
}

// Shows the window and processes pending events so it has painted before the grab.
QImage pictureOf(QWidget &window)
{
    window.show();
    QApplication::processEvents();
    return window.grab().toImage();
}

} // namespace

// Exits with 2 on wrong usage and 1 on any failure. The environment, the services and the sample
// database are all set up before the first window is built.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    // Exactly one argument is accepted: the folder for the pictures.
    if (args.size() != 2) {
        err << "usage: velmora_helpshots <folder>\n";
        return 2;
    }
    const QString out = args[1];
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(out)) {
        err << "velmora_helpshots: cannot make the folder " << out << '\n';
        return 1;
    }

    // A root, a configuration and a database of the pictures' own.
    QTemporaryDir root;
    // These variables point at the temporary root, which is removed when root goes out of scope at
    // the end of main. With XDG_CONFIG_HOME there, settings kept in XDG locations stay inside it.
    qputenv("VELMORA_ROOT", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
    StillClock clock;
    // The services live on main's stack and are installed before any window exists, so every
    // window built later uses them.
    setClock(&clock);
    Silence silence;
    setSound(&silence);
    NoBoxes boxes;
    setDialogs(&boxes);
    PictureOfPreview preview;
    report::setPreview(&preview);

    // The database goes under the temporary root. The connection file written below holds its path
    // and a newline.
    const QString database = root.filePath(QStringLiteral("Velmora/Database/Velmora.FDB"));
    createDatabase(database);
    QDir().mkpath(root.filePath(QStringLiteral("Velmora/Sys")));
    QFile connection(root.filePath(QStringLiteral("Velmora/Sys/velmora.cnt")));
    // write returns -1 on failure, so both a failed open and a failed write end the run.
    if (!connection.open(QIODevice::WriteOnly) || connection.write((database + QLatin1Char('\n')).toUtf8()) < 0) {
        err << "velmora_helpshots: cannot write the connection file\n";
        return 1;
    }
    connection.close();
    {
        // Upgrades come before the sample rows so the statements find the schema they expect. The
        // braces end this module before the menu's own is made.
        Tdm setup;
        setup.databaseName = database;
        setup.connect();
        upgradeOnConnect(setup);
        upgradeAfterConnect(setup);
        for (const QString &sql : sampleOffice)
            setup.run(sql);
    }

    Tdm dm;
    // The same pc value appears on one sample client and on the deadline and mail rows aimed at a
    // single machine.
    dm.pc = QStringLiteral("10.0.0.7");
    Tfrm_menu frm;
    frm.setDataModule(&dm);
    // The messaging window always gets the same sample user as its sender.
    Tfrm_sms sms(dm, [] { return QStringLiteral("Rossi Maria"); });
    frm.setMessageWindow(&sms);
    frm.connectTick();
    // The connection is checked only once the menu has been wired to the module.
    if (!dm.connected()) {
        err << "velmora_helpshots: the sample database does not open\n";
        return 1;
    }
    // entry finds a menu action by its object name and triggers it. page also processes events so
    // the new page paints, then grabs the whole menu window.
    const auto entry = [&frm](const char *name) { frm.pop_menu->findChild<QAction *>(QLatin1String(name))->trigger(); };
    const auto page = [&](const char *name) {
        entry(name);
        QApplication::processEvents();
        return frm.grab().toImage();
    };

    // &= keeps one failure for the whole run while every later picture is still tried.
    bool made = true;
    made &= save(page("v_scad"), out + QStringLiteral("/scadenze.png"));
    made &= save(page("Festivit1"), out + QStringLiteral("/festivita.png"));
    // The annual page is opened and its year set only when the year field exists; the picture is
    // taken either way.
    if (auto *year = frm.findChild<QLineEdit *>(QStringLiteral("edt_anno_scad"))) {
        entry("Scadenzeannuali1");
        year->setText(QStringLiteral("2027"));
    }
    made &= save(frm.grab().toImage(), out + QStringLiteral("/annuali.png"));
    made &= save(page("UtentiPC1"), out + QStringLiteral("/utenti.png"));
    made &= save(page("Entegestore1"), out + QStringLiteral("/ente.png"));
    made &= save(page("ConfigurainvioEmail1"), out + QStringLiteral("/parametri.png"));
    made &= save(page("Registroinviiemail1"), out + QStringLiteral("/invii.png"));
    // The menu entry opens the messaging window. It is then shown, grabbed and closed, so it does
    // not stay over later pictures.
    entry("Inviomessaggi1");
    made &= save(pictureOf(sms), out + QStringLiteral("/messaggi.png"));
    sms.close();
    entry("Esportacalendario1");
    // The export window is looked up among the menu window's children. If it is missing, saving a
    // null image prints the file name and sets made to false.
    if (auto *export_ = frm.findChild<QWidget *>(QStringLiteral("frm_cal")))
        made &= save(pictureOf(*export_), out + QStringLiteral("/calendario.png"));
    else
        made = save(QImage(), out + QStringLiteral("/calendario.png"));
    // The alarm window is built straight from the first sample deadline's fields rather than
    // waiting for the clock to raise it.
    Tfrm_msg *alarm = Tfrm_msg::openDeadline(
        dm, {QStringLiteral("1"), QStringLiteral("10/12/2026"), QStringLiteral("11.00"),
             QStringLiteral("Consegna dei registri di classe"), QStringLiteral("tutti")},
        false);
    // The caption runs in from the right edge: the picture shows it where
    // the eye finds it a moment later, across the window's middle.
    if (auto *caption = alarm->findChild<RunningText *>(QStringLiteral("RunningText1")))
        while (caption->offset() > (caption->width() - caption->fontMetrics().horizontalAdvance(caption->text())) / 2)
            caption->step();
    // With a caption 600 wide and text 200 wide, the loop above stops once the offset is 200 or
    // less.
    made &= save(pictureOf(*alarm), out + QStringLiteral("/avviso.png"));
    alarm->close();
    // The deadline list reaches PictureOfPreview::show during the trigger, so preview.picture is
    // already filled when it is saved.
    entry("Elencoscadenze1");
    made &= save(preview.picture, out + QStringLiteral("/anteprima.png"));
    if (boxes.boxes > 0)
        made = false;
    // 0 only when every picture was made and no box was raised.
    return made ? 0 : 1;
}
