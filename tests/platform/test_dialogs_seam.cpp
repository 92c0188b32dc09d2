/*
 * Tests the dialog seam: dialogs() returns the Qt-backed boxes unless a ScriptedDialogs object is
 * alive, which logs each box as a kind and text and answers it from a queue filled beforehand. A
 * queued answer that does not fit the box, or one left unused, is reported through unexpected()
 * and problems(), which VERIFY_DIALOGS_DONE checks. guarded and guardedSlot turn an exception
 * thrown by the code they wrap into an error box. The tests named qt* call the real Qt boxes, and
 * WhenShown answers them: it polls for the active modal widget while the blocking call runs its
 * own event loop.
 */
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace velmora;
using test::ScriptedDialogs;

namespace {

// Acts on the next modal dialog of type W as soon as it shows, so that a test
// can answer a real box. Only observes and closes: a failed check inside would
// leave the box open and the test hanging.
template <class W>
class WhenShown {
public:
    // The dialog call blocks in its own event loop, so the answer must come from a timer that
    // fires inside that loop; every 10 ms it looks for a modal widget of type W.
    explicit WhenShown(std::function<void(W *)> act)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, act] {
            // qobject_cast yields null while no modal widget is up or it is of another type, so
            // the timer keeps polling until the box appears.
            if (auto *dialog = qobject_cast<W *>(QApplication::activeModalWidget())) {
                // Stopped before acting, because act may click or close the box, and a later tick
                // must not act on a box a second time.
                m_timer.stop();
                act(dialog);
            }
        });
        m_timer.start();
    }

private:
    // Owned by the helper, so polling ends when it goes out of scope, even if no box ever
    // appeared.
    QTimer m_timer;
};

// 0 throws the program's Error, 1 a std::runtime_error, and any other value an int, covering the
// three kinds of exception guarded must catch.
void fail(int what, const QString &text)
{
    if (what == 0)
        throw Error(text);
    if (what == 1)
        throw std::runtime_error(text.toStdString());
    throw 42;
}

// Gives guardedSlot a member function that throws, to be bound to an object.
struct Thrower {
    void fail(const QString &text) { throw Error(text); }
};

// Shows the box of the given kind through the seam; the answer as text.
QString show(const QString &kind)
{
    // The empty initial text and the fixed paths only matter to the real boxes; the scripted ones
    // just log them.
    Dialogs &d = dialogs();
    if (kind == "question")
        return d.question(QStringLiteral("Domanda?")) ? QStringLiteral("yes") : QStringLiteral("no");
    if (kind == "warning")
        d.warning(QStringLiteral("Attenzione"));
    else if (kind == "information")
        d.information(QStringLiteral("Informazione"));
    else if (kind == "error")
        d.error(QStringLiteral("Errore"));
    else if (kind == "plain")
        d.plain(QStringLiteral("Messaggio"));
    else if (kind == "input")
        return d.input(QStringLiteral("Titolo"), QStringLiteral("Nome"), {}).value_or("<none>");
    else if (kind == "openFile")
        return d.openFile(QStringLiteral("Apri"), QStringLiteral("/tmp"), QStringLiteral("*.fbk"));
    else if (kind == "saveFile")
        return d.saveFile(QStringLiteral("Salva"), QStringLiteral("/tmp/scadenze.ics"), QStringLiteral("*.ics"));
    // Boxes with no answer return an empty string, which the data rows expect.
    return {};
}

// Maps an answer name to the scripted answer it queues; an empty or unknown name queues nothing.
void queue(ScriptedDialogs &d, const QString &answer)
{
    if (answer == "yes")
        d.yes();
    else if (answer == "no")
        d.no();
    else if (answer == "ok")
        d.ok();
    else if (answer == "input")
        d.input(QStringLiteral("testo"));
    else if (answer == "cancel")
        d.cancel();
    else if (answer == "file")
        d.file(QStringLiteral("/tmp/copia.fbk"));
}

} // namespace

class TestDialogsSeam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersAndLog();
    void unexpectedBox_data();
    void unexpectedBox();
    void unusedAnswers();
    void installedWhileAlive();
    void guardedReportsError_data();
    void guardedReportsError();
    void guardedSlotThroughConnect();

    void qtQuestion_data();
    void qtQuestion();
    void qtOkBoxes_data();
    void qtOkBoxes();
    void qtLongText_data();
    void qtLongText();
    void qtInput_data();
    void qtInput();
    void qtOpenFile();
    void qtSaveFile();
};

// Answers are consumed in order, one per box of the matching kind: yes and no for the questions,
// four oks for the boxes with only OK, a text then cancel for input, and a path then cancel for
// openFile.
void TestDialogsSeam::answersAndLog()
{
    ScriptedDialogs d;
    d.yes().no().ok().ok().ok().ok().input(QStringLiteral("Rossi")).cancel();
    d.file(QStringLiteral("/tmp/copia.fbk")).cancel();

    QCOMPARE(dialogs().question(QStringLiteral("Confermi ATTIVAZIONE?")), true);
    QCOMPARE(dialogs().question(QStringLiteral("Confermi DISATTIVAZIONE?")), false);
    dialogs().warning(QStringLiteral("Non connesso"));
    dialogs().information(QStringLiteral("IP:  10.0.0.7"));
    dialogs().error(QStringLiteral("Errore già segnalato"));
    dialogs().plain(QStringLiteral("Record bloccato da un altro utente!"));
    QCOMPARE(dialogs().input(QStringLiteral("Utente"), QStringLiteral("Nome:"), QStringLiteral("x")),
             std::optional<QString>(QStringLiteral("Rossi")));
    // Cancel makes input return no value at all, not an empty string.
    QCOMPARE(dialogs().input(QStringLiteral("Utente"), QStringLiteral("Nome:"), {}), std::nullopt);
    QCOMPARE(dialogs().openFile(QStringLiteral("Ripristino"), QStringLiteral("/srv"), QStringLiteral("*.fbk")),
             QStringLiteral("/tmp/copia.fbk"));
    // Cancel on openFile returns an empty path.
    QCOMPARE(dialogs().openFile(QStringLiteral("Ripristino"), QStringLiteral("/srv"), QStringLiteral("*.fbk")),
             QString());

    // Input logs title and label joined by a line break; openFile logs only its title.
    QCOMPARE(d.texts(), QStringList({"question: Confermi ATTIVAZIONE?",
                                     "question: Confermi DISATTIVAZIONE?",
                                     "warning: Non connesso",
                                     "information: IP:  10.0.0.7",
                                     "error: Errore già segnalato",
                                     "plain: Record bloccato da un altro utente!",
                                     "input: Utente\nNome:",
                                     "input: Utente\nNome:",
                                     "openFile: Ripristino",
                                     "openFile: Ripristino"}));
    // The third field of a box holds the rest of the call: the initial text for input, and the
    // folder and filter joined by a line break for openFile.
    QCOMPARE(d.shown().at(6), (ScriptedDialogs::Box{"input", "Utente\nNome:", "x"}));
    QCOMPARE(d.shown().at(8), (ScriptedDialogs::Box{"openFile", "Ripristino", "/srv\n*.fbk"}));
    QCOMPARE(d.pending(), 0);
    QVERIFY(d.unexpected().isEmpty());
    QCOMPARE(d.problems(), QString());
    VERIFY_DIALOGS_DONE(d);
}

// Either nothing is queued or the queued answer is of the wrong kind; the box then returns a
// default: no for a question, no value for input and an empty path for the file boxes.
void TestDialogsSeam::unexpectedBox_data()
{
    QTest::addColumn<QString>("answer"); // queued before the box; empty: none
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("result"); // what the box returns to the program

    QTest::newRow("question, empty queue") << "" << "question" << "no";
    QTest::newRow("question answered ok") << "ok" << "question" << "no";
    QTest::newRow("question answered with input") << "input" << "question" << "no";
    QTest::newRow("warning, empty queue") << "" << "warning" << "";
    QTest::newRow("warning answered yes") << "yes" << "warning" << "";
    QTest::newRow("error, empty queue") << "" << "error" << "";
    QTest::newRow("information answered cancel") << "cancel" << "information" << "";
    QTest::newRow("plain answered no") << "no" << "plain" << "";
    QTest::newRow("input, empty queue") << "" << "input" << "<none>";
    QTest::newRow("input answered with a file") << "file" << "input" << "<none>";
    QTest::newRow("input answered yes") << "yes" << "input" << "<none>";
    QTest::newRow("openFile, empty queue") << "" << "openFile" << "";
    QTest::newRow("openFile answered with input") << "input" << "openFile" << "";
    QTest::newRow("openFile answered ok") << "ok" << "openFile" << "";
    QTest::newRow("saveFile, empty queue") << "" << "saveFile" << "";
    QTest::newRow("saveFile answered yes") << "yes" << "saveFile" << "";
}

void TestDialogsSeam::unexpectedBox()
{
    QFETCH(QString, answer);
    QFETCH(QString, kind);
    QFETCH(QString, result);

    ScriptedDialogs d;
    queue(d, answer);
    QCOMPARE(show(kind), result);

    QCOMPARE(d.shown().size(), 1);
    QCOMPARE(d.shown().first().kind, kind);
    QCOMPARE(d.unexpected().size(), 1);
    QVERIFY2(d.unexpected().first().contains(d.texts().first()), qPrintable(d.unexpected().first()));
    // Used up, so it cannot slide onto a later box and hide a second mismatch.
    QCOMPARE(d.pending(), 0); // a misfit answer is used up
    // problems() carries the unexpected entry as well.
    QVERIFY(d.problems().contains(d.unexpected().first()));
}

// One question uses the yes; the two answers left are named in problems() with their arguments,
// next to the log of boxes shown.
void TestDialogsSeam::unusedAnswers()
{
    ScriptedDialogs d;
    d.yes().input(QStringLiteral("Bianchi")).ok();
    QVERIFY(dialogs().question(QStringLiteral("Prosegui?")));
    QCOMPARE(d.pending(), 2);
    QVERIFY(d.unexpected().isEmpty());
    const QString problems = d.problems();
    QVERIFY2(problems.contains("answer not used: input(\"Bianchi\")"), qPrintable(problems));
    QVERIFY2(problems.contains("answer not used: ok()"), qPrintable(problems));
    QVERIFY2(problems.contains("question: Prosegui?"), qPrintable(problems));
    // These two boxes use up the remaining answers, input then ok, so the final check passes.
    dialogs().input(QStringLiteral("T"), QStringLiteral("P"), {});
    dialogs().plain(QStringLiteral("Fatto"));
    VERIFY_DIALOGS_DONE(d);
}

// A ScriptedDialogs installs itself when built and puts back the previous instance when destroyed;
// the pointer compare proves both halves.
void TestDialogsSeam::installedWhileAlive()
{
    const Dialogs *qtBoxes = &dialogs();
    {
        ScriptedDialogs d;
        QCOMPARE(&dialogs(), static_cast<Dialogs *>(&d));
    }
    QCOMPARE(&dialogs(), qtBoxes);
}

void TestDialogsSeam::guardedReportsError_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("text");
    // The text has accents, quotes and an apostrophe, and must reach the box unchanged.
    QTest::newRow("program error") << 0 << "Impossibile aprire l'archivio «Velmora.FDB»: è già in uso";
    QTest::newRow("standard exception") << 1 << "disco pieno";
    // For an int exception the box shows this fixed text, as there is no message to carry.
    QTest::newRow("anything else") << 2 << "Errore sconosciuto";
}

void TestDialogsSeam::guardedReportsError()
{
    QFETCH(int, what);
    QFETCH(QString, text);

    ScriptedDialogs d;
    d.ok();
    bool ranPastThrow = false;
    // The lambda stops at the throw, so the flag stays false, and guarded returns normally after
    // the box.
    guarded([&] {
        fail(what, text);
        ranPastThrow = true;
    });
    QVERIFY(!ranPastThrow);
    // An error box carries the exception's text and an empty third field.
    QCOMPARE(d.shown(), QList<ScriptedDialogs::Box>({{"error", text, {}}}));
    VERIFY_DIALOGS_DONE(d);
}

// guardedSlot wraps a member function into a callable that connect accepts; the exception becomes
// an error box during signal delivery instead of leaving through Qt's code.
void TestDialogsSeam::guardedSlotThroughConnect()
{
    ScriptedDialogs d;
    d.ok();
    Thrower thrower;
    QObject sender;
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     guardedSlot(&thrower, &Thrower::fail));
    // setObjectName emits objectNameChanged with the new name, which reaches Thrower::fail as its
    // text.
    sender.setObjectName(QStringLiteral("Scadenza non trovata"));
    QCOMPARE(d.texts(), QStringList({"error: Scadenza non trovata"}));
    VERIFY_DIALOGS_DONE(d);
}

void TestDialogsSeam::qtQuestion_data()
{
    // Buttons are stored as int, the form the data table is built with here.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("expected");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

void TestDialogsSeam::qtQuestion()
{
    QFETCH(int, button);
    QFETCH(bool, expected);

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    WhenShown<QMessageBox> answer([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        // If the expected button is missing, done(0) closes the box so the test fails on its
        // checks instead of hanging.
        if (QAbstractButton *b = box->button(QMessageBox::StandardButton(button)))
            b->click();
        else
            box->done(0);
    });
    QCOMPARE(dialogs().question(QStringLiteral("Confermi <b>ATTIVAZIONE</b>?")), expected);
    QCOMPARE(title, QStringLiteral("Velmora"));
    // The text, tags included, reaches the box exactly as passed.
    QCOMPARE(text, QStringLiteral("Confermi <b>ATTIVAZIONE</b>?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

void TestDialogsSeam::qtOkBoxes_data()
{
    QTest::addColumn<QString>("kind");
    // Expected icons: error maps to Critical and plain to NoIcon.
    QTest::addColumn<int>("icon");
    QTest::newRow("warning") << "warning" << int(QMessageBox::Warning);
    QTest::newRow("information") << "information" << int(QMessageBox::Information);
    QTest::newRow("error") << "error" << int(QMessageBox::Critical);
    QTest::newRow("plain") << "plain" << int(QMessageBox::NoIcon);
}

void TestDialogsSeam::qtOkBoxes()
{
    QFETCH(QString, kind);
    QFETCH(int, icon);

    QString title, text;
    int shownIcon = -1;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    WhenShown<QMessageBox> answer([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        shownIcon = box->icon();
        format = box->textFormat();
        buttons = box->standardButtons();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    });
    show(kind);
    QCOMPARE(title, QStringLiteral("Velmora"));
    QVERIFY(!text.isEmpty());
    QCOMPARE(shownIcon, icon);
    // Plain text format: markup in a message is shown literally, not rendered.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestDialogsSeam::qtLongText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Enter picks the default answer, yes, and Esc gives no; the boxes with only OK return
    // nothing.
    QTest::newRow("question, Enter") << "question" << int(Qt::Key_Return) << "yes";
    QTest::newRow("question, Esc") << "question" << int(Qt::Key_Escape) << "no";
    QTest::newRow("information, Esc") << "information" << int(Qt::Key_Escape) << "";
    QTest::newRow("warning, Enter") << "warning" << int(Qt::Key_Return) << "";
}

// A text of two hundred lines: the same caption and answers, the text in a
// field that scrolls, the window within the screen.
void TestDialogsSeam::qtLongText()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Riga %1 <di> un elenco lungo").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));

    QString title, shown, name;
    QRect frame;
    WhenShown<QDialog> answer([&](QDialog *box) {
        title = box->windowTitle();
        frame = box->frameGeometry();
        if (const auto *field = box->findChild<QPlainTextEdit *>()) {
            shown = field->toPlainText();
            name = field->accessibleName();
        }
        QTest::keyClick(box, Qt::Key(key));
        // If the key did not close the box, done(0) does, so the test reaches its checks instead
        // of hanging.
        if (box->isVisible())
            box->done(0);
    });
    QString result;
    if (kind == QLatin1String("question"))
        result = dialogs().question(text) ? QStringLiteral("yes") : QStringLiteral("no");
    else if (kind == QLatin1String("warning"))
        dialogs().warning(text);
    else
        dialogs().information(text);
    QCOMPARE(result, expected);
    QCOMPARE(title, QStringLiteral("Velmora"));
    QCOMPARE(shown, text);
    // The field's accessible name is the text's first line.
    QCOMPARE(name, lines.first());
    // The whole frame, not just its centre, must fit the primary screen's available area.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(frame));
}

void TestDialogsSeam::qtInput_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestDialogsSeam::qtInput()
{
    QFETCH(bool, accept);
    const auto expected = accept ? std::optional<QString>(QStringLiteral("Verdi")) : std::nullopt;

    QString title, label, initial;
    WhenShown<QInputDialog> answer([&](QInputDialog *dialog) {
        title = dialog->windowTitle();
        label = dialog->labelText();
        initial = dialog->textValue();
        // The value is changed before either button, so the cancelled row also checks that a
        // reject returns no value despite a text in the field.
        dialog->setTextValue(QStringLiteral("Verdi"));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QCOMPARE(dialogs().input(QStringLiteral("Nuovo utente"), QStringLiteral("Cognome:"),
                             QStringLiteral("Rossi")),
             expected);
    QCOMPARE(title, QStringLiteral("Nuovo utente"));
    QCOMPARE(label, QStringLiteral("Cognome:"));
    // The third argument of input becomes the field's initial text.
    QCOMPARE(initial, QStringLiteral("Rossi"));
}

void TestDialogsSeam::qtOpenFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString backup = folder.filePath(QStringLiteral("copia.fbk"));
    // The file must exist, because the open dialog takes only existing files and would not accept
    // a missing one.
    QFile file(backup);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    WhenShown<QFileDialog> answer([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        mode = dialog->fileMode();
        dialog->selectFile(backup);
        static_cast<QDialog *>(dialog)->accept(); // public there, QFileDialog's override runs
    });
    QCOMPARE(dialogs().openFile(QStringLiteral("Ripristino archivio"), folder.path(),
                                QStringLiteral("Copie (*.fbk)")),
             backup);
    QCOMPARE(title, QStringLiteral("Ripristino archivio"));
    // ExistingFile mode limits the choice to files already present.
    QCOMPARE(mode, QFileDialog::ExistingFile);
}

// The file to write: proposed by name in its folder, for saving.
void TestDialogsSeam::qtSaveFile()
{
    // No file is created: a save dialog accepts a name that does not exist yet.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString title;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList proposed;
    WhenShown<QFileDialog> answer([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        mode = dialog->acceptMode();
        proposed = dialog->selectedFiles();
        static_cast<QDialog *>(dialog)->accept();
    });
    // The second argument is a full path, proposed as the selected file and returned unchanged
    // when accepted.
    QCOMPARE(dialogs().saveFile(QStringLiteral("Esporta calendario"), folder.filePath(QStringLiteral("scadenze.ics")),
                                QStringLiteral("Calendario (*.ics)")),
             folder.filePath(QStringLiteral("scadenze.ics")));
    QCOMPARE(title, QStringLiteral("Esporta calendario"));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    // The proposal is exactly the path passed, folder included.
    QCOMPARE(proposed, QStringList{folder.filePath(QStringLiteral("scadenze.ics"))});
}

QTEST_MAIN(TestDialogsSeam)
#include "test_dialogs_seam.moc"
