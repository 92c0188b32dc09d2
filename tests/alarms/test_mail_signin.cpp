// Mail through the office's Microsoft 365 or Google account: the sign-in on
// the settings page, the tokens kept in the settings row for every
// workstation and renewed there, and the mails that wait in the queue when
// the provider no longer renews the sign-in. Against the tests' provider on
// loopback (authorization server and SMTP server with XOAUTH2 over STARTTLS).
#include "OAuthServers.h"
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "ScopedVariable.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "SmtpServer.h"
#include "alarms/MailAccess.h"
#include "alarms/MailSignInBox.h"
#include "alarms/MailStep.h"
#include "alarms/SettingsPage.h"
#include "db/Statements.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QtTest>

using namespace velmora;
using test::insertDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QString address = QStringLiteral("preside@scuola.example");
// The deadline minute every test is built around. init puts the clock 50 ms past it, and the
// expiry the tests expect for a sign-in or renewal at this minute is dueMinute plus 3600 s,
// written to the millisecond.
const QDateTime dueMinute(QDate(2026, 12, 10), QTime(10, 30));
// The line the scan window shows when the provider no longer renews the sign-in. In
// revokedWaitsForSignIn it is followed by MailQueue::retryNote().
const QString expiredLine = QStringLiteral("ERRORE INVIO MAIL: Accesso alla posta scaduto: ripetere Accedi... in Parametri");
// The only dialog a good sign-in shows. ScriptedDialogs records each text with its kind as a
// prefix, here "information: ".
const QString signedInBox = QStringLiteral("information: Accesso eseguito: le mail delle scadenze partiranno con "
                                           "questo account da ogni postazione. Premere \"Salva\" per memorizzare "
                                           "anche gli altri dati della pagina.");
// The sign-in runs asynchronously through the browser and the loopback servers, so the QTRY waits
// poll for up to 30 s instead of expecting the result on return from the click.
constexpr int signInWaitMs = 30000;
// Lets a NULL column be told apart from an empty string. providerSettings stores pw as NULL, while
// a save from the page stores "", as signInOnThePage checks.
const QString nullMark = QStringLiteral("<null>");

// The settings of the tests' provider: its SMTP server and registration,
// Microsoft's sign-in, no password.
QString providerSettings(test::OAuthServers &servers)
{
    // The first arg(int) fills %1 with the SMTP port. The four-string arg then fills the lowest
    // remaining markers in order: %2 user, %3 client ID, %4 authorize URL, %5 token URL. pw=NULL
    // leaves the loopback provider as the only way to authenticate.
    return QStringLiteral("UPDATE parametri SET smtp='127.0.0.1', porta_smtp='%1', user_name='%2', pw=NULL, "
                          "mail_mitt='segreteria@scuola.example', nome_mitt='Segreteria', oggetto=NULL, "
                          "msg_inizio='Promemoria:', msg_fine='Velmora', accesso_posta='microsoft', "
                          "oauth_client_id='%3', oauth_tenant='organizations', oauth_url_autorizza='%4', "
                          "oauth_url_token='%5', oauth_ambito='https://outlook.office.com/SMTP.Send offline_access'")
        .arg(servers.smtpPort())
        .arg(servers.account().user, servers.account().clientId, servers.authorizeUrl(), servers.tokenUrl());
}

// Columns of the settings row, null shown as <null>, read anew.
QStringList settingsOf(const test::TempDatabase &db, const QString &columns)
{
    // A separate connection named "reader", so the values come from the database itself and not
    // from the datasets that the page or a station keeps open.
    const auto dm = db.connect(QStringLiteral("reader"));
    dm->open(dm->t_par, QStringLiteral("select ") + columns + QStringLiteral(" from parametri"));
    QStringList cells;
    // Only row 0 is read. Each column becomes text, with NULL turned into nullMark, so a caller
    // can compare the list or join it with '|'.
    for (int c = 0; c < dm->t_par.columnCount(); ++c)
        cells << (dm->t_par.isNull(0, c) ? nullMark : dm->t_par.value(0, c).toString());
    return cells;
}

// True if a TCP connection to the loopback port succeeds within 5 s. The tests use it to see the
// redirect listener open during a sign-in and closed after "Annulla accesso".
bool listening(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return socket.waitForConnected(5000);
}

// Chooses the entry as a user does, with the keyboard.
void choose(QComboBox *box, int index)
{
    // Each key press moves one entry, so the combo box's change handlers run for every entry
    // passed. For example, going from 0 to 2 fills Microsoft's values first and then Google's, and
    // going from 2 back to 0 passes through Microsoft again.
    while (box->currentIndex() != index)
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

} // namespace

// Each test slot gets a new clock, sound, certificate-authority variable and temporary database
// from init. cleanup releases them in reverse order.
class TestMailSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    // The time the code under test reads. Tests move it with at(), never by waiting.
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    // Keeps VELMORA_SMTP_CA set to the tests' certificate authority, as UTF-8, while the test
    // runs, so that STARTTLS against the loopback SMTP server can be checked.
    std::unique_ptr<test::ScopedVariable> m_authority;

    // One "stato|tentativi|risposta" line per queued mail in id order. For example, "inviata|1|250
    // Message accepted" is a mail sent at its first attempt, with the server's reply.
    QStringList states() const
    {
        return test::tableOf(*m_db, QStringLiteral("select stato, tentativi, risposta from invii_mail order by id"));
    }
    // Read anew from the settings row on each call. It returns nullMark once the refresh token has
    // been cleared.
    QString refreshToken() const { return settingsOf(*m_db, QStringLiteral("oauth_rinnovo")).first(); }

    // "Accedi..." as the office presses it, the browser signing in, the box
    // that says so.
    static void signIn(Tdm &dm)
    {
        // A single ok is queued, for the information box a good sign-in ends with. Any other
        // dialog makes the final comparison fail.
        test::ScriptedDialogs dialogs;
        dialogs.ok();
        test::TestBrowser browser;
        // The sign-in box is built on its own, without the settings page. It reads the settings
        // row through sql::settings(), and the dataset is closed before the click, so the sign-in
        // uses only what the box read.
        MailSignInBox box(dm);
        dm.open(dm.t_par, sql::settings());
        box.read(dm.t_par);
        dm.t_par.close();
        // The click returns before the sign-in ends. The wait below finishes once the queued ok
        // has been used, that is, once the box has been shown.
        box.bbt_accedi->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.pending() == 0, signInWaitMs);
        QCOMPARE(dialogs.texts(), QStringList{signedInBox});
    }

    // The deadline of this workstation due at 10.30 with its address.
    static void prepare(Tdm &dm, test::OAuthServers &servers, const QString &pc = thisPc)
    {
        // Both statements run in one call: the loopback provider's settings, then a deadline at
        // 10.30 for the given workstation, sent to the preside's address.
        dm.run({providerSettings(servers),
                insertDeadline({"Consiglio d''istituto", "10.30", qPrintable(pc), nullptr, "preside@scuola.example"})});
    }

    // Puts the clock 50 ms past the moment, the same offset init uses, so that a tick at that
    // moment finds the clock just inside it.
    void at(const QDateTime &moment) { m_clock->set(moment.addMSecs(50)); }

private Q_SLOTS:
    // Clock, sound and CA variable exist before the database is created. cleanup drops the
    // database first and the clock last.
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(dueMinute.addMSecs(50));
        m_sound = std::make_unique<test::RecordingSound>();
        m_authority = std::make_unique<test::ScopedVariable>("VELMORA_SMTP_CA", test::certificateAuthority().toUtf8());
        m_db = std::make_unique<test::TempDatabase>();
    }
    void cleanup()
    {
        m_db.reset();
        m_authority.reset();
        m_sound.reset();
        m_clock.reset();
    }

    // Choosing a provider fills its server, port and addresses, asks for
    // its registration and leaves the password aside.
    void pageChoosesProvider_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("authorize");
        QTest::addColumn<QString>("scope");
        QTest::newRow("Microsoft 365") << 1 << "smtp.office365.com" << "organizations"
                                       << "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize"
                                       << "https://outlook.office.com/SMTP.Send offline_access";
        QTest::newRow("Google") << 2 << "smtp.gmail.com" << "" << "https://accounts.google.com/o/oauth2/v2/auth"
                                << "https://mail.google.com/";
    }
    void pageChoosesProvider()
    {
        QFETCH(int, index);
        QFETCH(QString, server);
        QFETCH(QString, tenant);
        QFETCH(QString, authorize);
        QFETCH(QString, scope);
        // A connection used only to bring the database up to date. It is destroyed at the end of
        // the statement, before the page's own connection is opened.
        upgradeOnConnect(*m_db->connect(thisPc));
        const auto dm = m_db->connect(thisPc);
        SettingsPage page(*dm);
        QVERIFY(page.open());
        auto *box = page.findChild<MailSignInBox *>();
        QVERIFY(box);
        QStringList items;
        for (int i = 0; i < box->cmb_accesso->count(); ++i)
            items << box->cmb_accesso->itemText(i);
        QCOMPARE(items, (QStringList{"Password", "Accesso Microsoft 365", "Accesso Google"}));
        // A fresh settings row opens on "Password": the provider panel is hidden and the password
        // field is usable.
        QCOMPARE(box->cmb_accesso->currentIndex(), 0);
        // The page is never shown, so visibility is checked relative to the page, as it would
        // appear if the page were shown.
        QVERIFY(!box->pnl_oauth->isVisibleTo(&page));
        QVERIFY(page.edt_pw->isEnabled());

        choose(box->cmb_accesso, index);
        QCOMPARE(page.edt_smtp->text(), server);
        // Both providers set port 587, the STARTTLS submission port.
        QCOMPARE(page.edt_porta_smtp->text(), QStringLiteral("587"));
        QVERIFY(!page.edt_pw->isEnabled());
        QVERIFY(box->pnl_oauth->isVisibleTo(&page));
        // The tenant is Microsoft's, the secret Google's.
        QCOMPARE(box->edt_tenant->isVisibleTo(&page), !tenant.isEmpty());
        QCOMPARE(box->edt_segreto->isVisibleTo(&page), tenant.isEmpty());
        if (!tenant.isEmpty())
            QCOMPARE(box->edt_tenant->text(), tenant);
        QCOMPARE(box->edt_url_autorizza->text(), authorize);
        QCOMPARE(box->edt_ambito->text(), scope);
        QCOMPARE(box->bbt_accedi->text(), QStringLiteral("Accedi..."));
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [box](const QLabel *label) {
            return label->buddy() == box->edt_client_id && label->text() == QLatin1String("ID applicazione (client ID)");
        }));
        // Only Microsoft's token URL contains the tenant. Typing "scuola.example" replaces
        // "organizations" in it, key by key.
        if (!tenant.isEmpty()) {
            box->edt_tenant->clear();
            QTest::keyClicks(box->edt_tenant, QStringLiteral("scuola.example"));
            QCOMPARE(box->edt_url_token->text(),
                     QStringLiteral("https://login.microsoftonline.com/scuola.example/oauth2/v2.0/token"));
        }
        // Coming back from Google passes through Microsoft on the way. Either way, the password
        // field comes back and the panel hides.
        choose(box->cmb_accesso, 0);
        QVERIFY(page.edt_pw->isEnabled());
        QVERIFY(!box->pnl_oauth->isVisibleTo(&page));
    }

    // "Accedi..." on the page: the browser signs in, the tokens go to the
    // settings row with the registration used; "Salva" then keeps them.
    void signInOnThePage()
    {
        // Authorization and SMTP servers on loopback, built with the default account. Its client
        // ID is "velmora-ufficio", as the expected row below shows.
        test::OAuthServers servers;
        upgradeOnConnect(*m_db->connect(thisPc));
        const auto dm = m_db->connect(thisPc);
        test::ScriptedDialogs dialogs;
        SettingsPage page(*dm);
        QVERIFY(page.open());
        auto *box = page.findChild<MailSignInBox *>();
        QCOMPARE(box->lbl_accesso->text(), QStringLiteral("Accesso non ancora eseguito: premere \"Accedi...\"."));
        // The keyboard choice fills Microsoft's real addresses. setText then swaps in the loopback
        // ones without triggering the key-driven refill.
        choose(box->cmb_accesso, 1);
        QTest::keyClicks(box->edt_client_id, servers.account().clientId);
        box->edt_url_autorizza->setText(servers.authorizeUrl());
        box->edt_url_token->setText(servers.tokenUrl());
        test::TestBrowser browser;
        dialogs.ok();
        box->bbt_accedi->click();
        // Right after the click the button is disabled while the sign-in runs. If it is not, the
        // failure message shows whatever dialogs appeared.
        QVERIFY2(!box->bbt_accedi->isEnabled(), qPrintable(dialogs.texts().join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.pending() == 0, signInWaitMs);
        QCOMPARE(dialogs.texts(), QStringList{signedInBox});
        QCOMPARE(box->lbl_accesso->text(), QStringLiteral("Accesso eseguito."));
        QVERIFY(box->bbt_accedi->isEnabled());
        // The provider issued exactly one refresh token. It must be the one stored in
        // oauth_rinnovo.
        const QStringList refresh = servers.refreshTokens();
        QCOMPARE(refresh.size(), 1);
        // The fields are provider|client ID|tenant|authorize|token|refresh|expiry. The clock is at
        // 10:30:00.050, so the expected expiry is 11:30:00.000. %1 and %2 are filled with the
        // loopback URLs when compared.
        const QString stored = QStringLiteral("microsoft|velmora-ufficio|organizations|%1|%2|") + refresh.first()
                               + QStringLiteral("|") + dueMinute.addSecs(3600).toString(Qt::ISODateWithMs);
        const QString columns =
            QStringLiteral("accesso_posta, oauth_client_id, oauth_tenant, oauth_url_autorizza, oauth_url_token, "
                           "oauth_rinnovo, oauth_scadenza");
        QCOMPARE(settingsOf(*m_db, columns).join(u'|'), stored.arg(servers.authorizeUrl(), servers.tokenUrl()));
        // Only the access token's length is checked, because its value comes from the server.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("oauth_accesso")).first().size(), 43);

        // The rest of the page, without a password.
        for (const auto &[field, text] : {std::pair{page.edt_user, "segreteria@scuola.example"},
                                          std::pair{page.edt_mail_mitt, "segreteria@scuola.example"},
                                          std::pair{page.edt_nome_mitt, "Segreteria"}})
            QTest::keyClicks(field, QString::fromLatin1(text));
        // The save asks for confirmation, answered yes, then reports success, answered ok.
        dialogs.yes().ok();
        QTest::mouseClick(page.BitBtn7, Qt::LeftButton);
        // mid(1) skips the sign-in box already recorded, leaving the two dialogs the save showed.
        QCOMPARE(dialogs.texts().mid(1), (QStringList{QStringLiteral("question: Confermi operazione?"),
                                                      QStringLiteral("information: Dati memorizzati correttamente!")}));
        // Saving with the same registration leaves the tokens as the sign-in stored them.
        QCOMPARE(settingsOf(*m_db, columns).join(u'|'), stored.arg(servers.authorizeUrl(), servers.tokenUrl()));
        // Server and port come from the provider choice, and the empty password is stored as ""
        // rather than NULL.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("smtp, porta_smtp, pw")),
                 (QStringList{"smtp.office365.com", "587", ""}));
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // The tokens stay with the registration they were given for: saving
    // another one, or the password, lets them go.
    void savingKeepsOrForgets_data()
    {
        // kept is the oauth_rinnovo expected after saving. The token survives only when both the
        // provider and the client ID are unchanged.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("kept");
        QTest::newRow("same registration") << 1 << "velmora-ufficio" << "rinnovo-1";
        QTest::newRow("another client ID") << 1 << "altra-registrazione" << nullMark;
        QTest::newRow("another provider") << 2 << "velmora-ufficio" << nullMark;
        QTest::newRow("back to the password") << 0 << "velmora-ufficio" << nullMark;
    }
    void savingKeepsOrForgets()
    {
        QFETCH(int, choice);
        QFETCH(QString, clientId);
        QFETCH(QString, kept);
        upgradeOnConnect(*m_db->connect(thisPc));
        // The seeded row is already signed in with Microsoft and also holds a password, so the
        // last row shows a return to the password dropping the tokens.
        m_db->exec({QStringLiteral(
            "UPDATE parametri SET smtp='smtp.office365.com', porta_smtp='587', user_name='segreteria@scuola.example', "
            "pw='segreto', mail_mitt='segreteria@scuola.example', nome_mitt='Segreteria', accesso_posta='microsoft', "
            "oauth_client_id='velmora-ufficio', oauth_tenant='organizations', "
            "oauth_url_autorizza='https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize', "
            "oauth_url_token='https://login.microsoftonline.com/organizations/oauth2/v2.0/token', "
            "oauth_ambito='https://outlook.office.com/SMTP.Send offline_access', oauth_rinnovo='rinnovo-1', "
            "oauth_accesso='accesso-1', oauth_scadenza='2026-12-10 11:00:00'")});
        const auto dm = m_db->connect(thisPc);
        test::ScriptedDialogs dialogs;
        SettingsPage page(*dm);
        QVERIFY(page.open());
        auto *box = page.findChild<MailSignInBox *>();
        // The page reads accesso_posta='microsoft' back as entry 1. Because oauth_rinnovo is set,
        // it reports the sign-in as done and disables the password.
        QCOMPARE(box->cmb_accesso->currentIndex(), 1);
        QCOMPARE(box->lbl_accesso->text(), QStringLiteral("Accesso eseguito."));
        QVERIFY(!page.edt_pw->isEnabled());
        choose(box->cmb_accesso, choice);
        box->edt_client_id->setText(clientId);
        if (choice == 2)   // the token address stays Microsoft's: the provider alone tells
            box->edt_url_token->setText(QStringLiteral("https://login.microsoftonline.com/organizations/oauth2/v2.0/token"));
        dialogs.yes().ok();
        QTest::mouseClick(page.BitBtn7, Qt::LeftButton);
        // Both columns are read, but only oauth_rinnovo, the first, is compared.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("oauth_rinnovo, oauth_accesso")).first(), kept);
        // The client ID typed is saved in every row, including the ones whose tokens are dropped.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("oauth_client_id")).first(), clientId);
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // "Salva" asks for the registration in place of the password.
    void required_data()
    {
        // Only a provider with a client ID saves without a password. A client ID is required even
        // when a password is given.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("saved");
        QTest::newRow("password sign-in without password") << 0 << "" << "" << false;
        QTest::newRow("provider without password") << 1 << "" << "velmora-ufficio" << true;
        QTest::newRow("provider without client ID") << 1 << "segreto" << "" << false;
    }
    void required()
    {
        QFETCH(int, choice);
        QFETCH(QString, password);
        QFETCH(QString, clientId);
        QFETCH(bool, saved);
        upgradeOnConnect(*m_db->connect(thisPc));
        const auto dm = m_db->connect(thisPc);
        test::ScriptedDialogs dialogs;
        SettingsPage page(*dm);
        QVERIFY(page.open());
        auto *box = page.findChild<MailSignInBox *>();
        choose(box->cmb_accesso, choice);
        page.edt_smtp->setText(QStringLiteral("smtp.office365.com"));
        page.edt_user->setText(QStringLiteral("segreteria@scuola.example"));
        page.edt_pw->setText(password);
        page.edt_mail_mitt->setText(QStringLiteral("segreteria@scuola.example"));
        page.edt_nome_mitt->setText(QStringLiteral("Segreteria"));
        box->edt_client_id->setText(clientId);
        // A save that goes through shows the confirmation and the success box, while a refusal
        // shows only the warning. The queued answers match each case.
        if (saved)
            dialogs.yes().ok();
        else
            dialogs.ok();
        QTest::mouseClick(page.BitBtn7, Qt::LeftButton);
        QCOMPARE(dialogs.texts().first(), saved ? QStringLiteral("question: Confermi operazione?")
                                                : QStringLiteral("warning: Tutti i dati sono obbligatori!"));
        // The column stays NULL when the warning stops the save.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("accesso_posta")).first(),
                 saved ? QStringLiteral("microsoft") : nullMark);
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // A sign-in that does not end well says why; nothing is stored.
    void signInRefusedOnThePage_data()
    {
        // command is sent to the servers before the sign-in to make them misbehave in one way. It
        // is empty in the last two rows.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("secret");   // the provider's; the settings have none
        QTest::addColumn<QString>("warning");
        QTest::newRow("another state")
            << "tamper-state" << "velmora-ufficio" << ""
            << "warning: Accesso non riuscito: la risposta arrivata al browser non corrisponde a questa richiesta di "
               "accesso (state diverso): ripetere Accedi...";
        QTest::newRow("provider's refusal")
            << "deny" << "velmora-ufficio" << ""
            << "warning: Accesso non riuscito: il fornitore non ha concesso l'accesso (access_denied: L'utente ha "
               "rifiutato)";
        QTest::newRow("secret missing")
            << "" << "velmora-ufficio" << "segreto-google"
            << "warning: Accesso non riuscito: il fornitore ha rifiutato la richiesta (invalid_client)";
        // With no client ID the box warns before any browser step.
        QTest::newRow("no registration")
            << "" << "" << ""
            << "warning: Per \"Accedi...\" servono l'ID applicazione, l'indirizzo di autorizzazione, l'indirizzo "
               "dei token e i permessi richiesti.";
    }
    void signInRefusedOnThePage()
    {
        QFETCH(QString, command);
        QFETCH(QString, clientId);
        QFETCH(QString, secret);
        QFETCH(QString, warning);
        // Only the "secret missing" row sets a secret on the provider's account, which the
        // settings cannot send.
        test::OAuthAccount account;
        account.clientSecret = secret;
        test::OAuthServers servers(account);
        if (!command.isEmpty())
            servers.command(command);
        upgradeOnConnect(*m_db->connect(thisPc));
        const auto dm = m_db->connect(thisPc);
        dm->run(providerSettings(servers));
        // The client ID is overwritten after providerSettings, so the "no registration" row ends
        // up with an empty one.
        dm->run(QStringLiteral("UPDATE parametri SET oauth_client_id='%1'").arg(clientId));
        test::ScriptedDialogs dialogs;
        SettingsPage page(*dm);
        QVERIFY(page.open());
        auto *box = page.findChild<MailSignInBox *>();
        test::TestBrowser browser;
        dialogs.ok();
        box->bbt_accedi->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.pending() == 0, signInWaitMs);
        // Exactly one warning, with the reason.
        QCOMPARE(dialogs.texts(), QStringList{warning});
        // The button is usable again after a failure.
        QVERIFY(box->bbt_accedi->isEnabled());
        // Neither token column was written.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("oauth_rinnovo, oauth_accesso")),
                 (QStringList{nullMark, nullMark}));
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // The browser closed without signing in: "Annulla accesso" ends the
    // wait, and the listener with it.
    void signInAbandonedOnThePage()
    {
        test::OAuthServers servers;
        upgradeOnConnect(*m_db->connect(thisPc));
        const auto dm = m_db->connect(thisPc);
        dm->run(providerSettings(servers));
        test::ScriptedDialogs dialogs;
        SettingsPage page(*dm);
        QVERIFY(page.open());
        auto *box = page.findChild<MailSignInBox *>();
        // Built with false, the browser does not complete the sign-in, so the box stays waiting.
        test::TestBrowser browser(false);
        box->bbt_accedi->click();
        // The click has returned, and the box now says where the sign-in has to be finished.
        QCOMPARE(box->lbl_accesso->text(),
                 QStringLiteral("Completare l'accesso nella pagina del fornitore che si è aperta nel browser."));
        QVERIFY(box->bbt_annulla_accesso->isVisibleTo(&page));
        // The port of the redirect address the browser received. The box listens there for the
        // provider's answer.
        const int port = browser.redirect().port();
        QVERIFY(listening(port));
        box->bbt_annulla_accesso->click();
        QCOMPARE(box->lbl_accesso->text(), QStringLiteral("Accesso annullato."));
        QVERIFY(!box->bbt_annulla_accesso->isVisibleTo(&page));
        QVERIFY(box->bbt_accedi->isEnabled());
        // After the cancellation nothing accepts connections on that port.
        QVERIFY(!listening(port));
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // Signed in: the mail goes out with XOAUTH2 and the access token kept,
    // without asking the provider again.
    void sentWithXoauth2()
    {
        test::OAuthServers servers;
        test::ScanStation station(*m_db, thisPc);
        prepare(*station.dm, servers);
        // The sign-in happens ten minutes before the deadline. The access token it gives still has
        // time left at 10.30, so no refresh grant is expected.
        at(dueMinute.addSecs(-600));
        signIn(*station.dm);
        at(dueMinute);
        // The tick at the deadline minute queues the mail, and mailsSettled waits for its
        // asynchronous send.
        station.scan.tick(dueMinute);
        QVERIFY(station.mailsSettled());
        QCOMPARE(states(), QStringList{QStringLiteral("inviata|1|250 Message accepted")});
        QCOMPARE(servers.mails(), QList<QStringList>{{address}});
        // One XOAUTH2 login accepted by the SMTP server.
        QCOMPARE(servers.logins(QStringLiteral("accepted")), 1);
        QCOMPARE(servers.grants(QStringLiteral("refresh_token")), 0);
        QCOMPARE(station.windows.first()->memo_errore->toPlainText(), QStringLiteral("MAIL: inviata a ") + address);
    }

    // An access token past its time is renewed before the send, or after
    // the server refused it (a clock that runs late); the refresh token the
    // provider rotated is kept.
    void renewed_data()
    {
        // true signs in at 8.30, so by 10.30 the clock says the token ran out. false signs in at
        // 10.20, so only the server's refusal can reveal it.
        QTest::addColumn<bool>("clockPast");
        QTest::newRow("expired by the clock") << true;
        QTest::newRow("refused by the server first") << false;
    }
    void renewed()
    {
        QFETCH(bool, clockPast);
        test::OAuthServers servers;
        test::ScanStation station(*m_db, thisPc);
        prepare(*station.dm, servers);
        // In both rows the mail still goes out at the first attempt: the renewal and the resend
        // happen inside that attempt.
        at(clockPast ? dueMinute.addSecs(-2 * 3600) : dueMinute.addSecs(-600));
        signIn(*station.dm);
        const QString first = refreshToken();
        // After "expire", the servers are expected to reject the access token given at sign-in,
        // even where the clock still counts it as valid.
        servers.command(QStringLiteral("expire"));
        at(dueMinute);
        station.scan.tick(dueMinute);
        QVERIFY(station.mailsSettled());
        QCOMPARE(states(), QStringList{QStringLiteral("inviata|1|250 Message accepted")});
        QCOMPARE(servers.grants(QStringLiteral("refresh_token")), 1);
        // A refused login happens only when the clock had no reason to renew first.
        QCOMPARE(servers.logins(QStringLiteral("refused")), clockPast ? 0 : 1);
        // The provider rotated the refresh token. The row holds the new one, and it is the only
        // one the provider still accepts.
        QVERIFY(refreshToken() != first);
        QCOMPARE(servers.refreshTokens(), QStringList{refreshToken()});
        // The renewal at 10.30 sets the new expiry to 11.30.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("oauth_scadenza")).first(),
                 dueMinute.addSecs(3600).toString(Qt::ISODateWithMs));
    }

    // The provider refuses the refresh token (revoked): the mail is not lost
    // but waits, the window, the log and a notice say to sign in again; no
    // attempt and no giving up until someone does, then it goes.
    void revokedWaitsForSignIn()
    {
        test::OAuthServers servers;
        test::ScanStation station(*m_db, thisPc);
        prepare(*station.dm, servers);
        // Signing in two hours early forces a renewal at 10.30, which the revocation makes the
        // provider refuse.
        at(dueMinute.addSecs(-2 * 3600));
        signIn(*station.dm);
        servers.command(QStringLiteral("revoke"));
        at(dueMinute);
        station.scan.tick(dueMinute);
        QVERIFY(station.mailsSettled());
        QCOMPARE(station.windows.size(), 1);
        QCOMPARE(station.windows.first()->memo_errore->toPlainText(),
                 expiredLine + QLatin1Char('\n') + MailQueue::retryNote());
        // The mail waits, with one attempt counted and the sign-in-expired text as its reply.
        QCOMPARE(states(), QStringList{QStringLiteral("in attesa|1|") + signInExpiredText});
        QCOMPARE(station.notice.text(), PopupNotice::withClose(QStringLiteral("Le mail delle scadenze non partono: ")
                                                               + signInExpiredText));
        // The refused refresh token is cleared from the shared row, so every workstation sees that
        // a new sign-in is needed.
        QCOMPARE(refreshToken(), nullMark);
        QCOMPARE(servers.grants(QStringLiteral("refused")), 1);

        // Retries after 5 minutes, an hour and 25 hours leave the mail waiting with one attempt,
        // and never contact the provider again.
        for (const qint64 later : {5 * 60, 60 * 60, 25 * 3600}) {
            at(dueMinute.addSecs(later));
            station.mails.retry();
            QVERIFY(station.mailsSettled());
            QCOMPARE(states(), QStringList{QStringLiteral("in attesa|1|") + signInExpiredText});
        }
        QCOMPARE(servers.grants(QStringLiteral("refused")), 1);
        QCOMPARE(servers.mails().size(), 0);

        // The new sign-in happens with the clock at 25 hours past the deadline. The retry then
        // sends the mail, counting a second attempt.
        signIn(*station.dm);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states(), QStringList{QStringLiteral("inviata|2|250 Message accepted")});
        QCOMPARE(servers.mails(), QList<QStringList>{{address}});
    }

    // The program's own mail to the office (a daily copy that failed) goes
    // out the same way, its access token renewed where it ran out; without
    // a sign-in it is not made, and says why.
    void officeMailSignedIn()
    {
        test::OAuthServers servers;
        const auto dm = m_db->connect(thisPc);
        upgradeOnConnect(*dm);
        dm->run(providerSettings(servers));
        // The sign-in two hours earlier leaves the access token past its time at 10.30.
        at(dueMinute.addSecs(-2 * 3600));
        signIn(*dm);
        at(dueMinute);
        // Building the office mail already renews the token, as the grant count checked before
        // calling send shows.
        const OfficeMail send = officeMail(*dm, address, QStringLiteral("Velmora: prova"), QStringLiteral("Testo"));
        QCOMPARE(servers.grants(QStringLiteral("refresh_token")), 1);
        send([] { return false; });
        QCOMPARE(servers.mails(), QList<QStringList>{{address}});
        QCOMPARE(servers.refreshTokens(), QStringList{refreshToken()});

        // With no refresh token, building the mail throws at once with the sign-in-expired text,
        // so nothing is sent.
        dm->run(QStringLiteral("UPDATE parametri SET oauth_rinnovo=NULL"));
        try {
            officeMail(*dm, address, QStringLiteral("Velmora: prova"), QStringLiteral("Testo"));
            QFAIL("a mail made without a sign-in");
        } catch (const Error &e) {
            QCOMPARE(e.text(), signInExpiredText);
        }
    }

    // Two workstations, one refresh token in the shared row: the first to
    // need a new access token renews it, the other uses it.
    void twoWorkstations()
    {
        test::OAuthServers servers;
        test::ScanStation first(*m_db, thisPc);
        test::ScanStation second(*m_db, otherPc);
        prepare(*first.dm, servers);
        // A second deadline at the same minute, for the other workstation.
        first.dm->run(insertDeadline({"Collegio docenti", "10.30", "10.0.0.2", nullptr, "preside@scuola.example"}));
        at(dueMinute.addSecs(-2 * 3600));
        signIn(*first.dm);
        // Both stations now need a new access token.
        servers.command(QStringLiteral("expire"));
        at(dueMinute);
        // The first station renews and rotates the token. The second, ticking after it, finds the
        // new tokens in the row and uses them without another grant.
        first.scan.tick(dueMinute);
        QVERIFY(first.mailsSettled());
        second.scan.tick(dueMinute);
        QVERIFY(second.mailsSettled());
        QCOMPARE(states(), (QStringList{QStringLiteral("inviata|1|250 Message accepted"),
                                        QStringLiteral("inviata|1|250 Message accepted")}));
        QCOMPARE(servers.mails().size(), 2);
        QCOMPARE(servers.grants(QStringLiteral("refresh_token")), 1);
        QCOMPARE(servers.refreshTokens(), QStringList{refreshToken()});
    }

    // Both read the row before either renewed: the second one's refresh
    // token is refused, as the provider rotated it for the first. It takes
    // the first one's tokens from the row; the sign-in stays.
    void renewedMeanwhileByAnother()
    {
        test::OAuthServers servers;
        const auto one = m_db->connect(thisPc);
        upgradeOnConnect(*one);
        const auto two = m_db->connect(otherPc);
        one->run(providerSettings(servers));
        at(dueMinute.addSecs(-2 * 3600));
        signIn(*one);
        // The second connection takes its copy of the sign-in now, before any renewal. Both
        // accessToken calls below are given this stale copy.
        const oauthMail::SignIn read = oauthMail::reread(*two);
        servers.command(QStringLiteral("expire"));
        at(dueMinute);
        // The first call renews with the refresh token from the copy, and the provider rotates it.
        const QString firstToken = accessToken(*one, read);
        // The second call's refresh token has just been rotated away and is refused. It then
        // returns the access token the first call wrote to the row.
        const QString secondToken = accessToken(*two, read);
        QCOMPARE(secondToken, firstToken);
        QCOMPARE(servers.grants(QStringLiteral("refresh_token")), 1);
        QCOMPARE(servers.grants(QStringLiteral("refused")), 1);
        QCOMPARE(servers.refreshTokens(), QStringList{refreshToken()});
        // The row still holds the first renewal's access token, and the refresh token in it is the
        // only live one.
        QCOMPARE(settingsOf(*m_db, QStringLiteral("oauth_accesso")).first(), firstToken);
    }
};

// Creates the application object the widget tests need and runs each private slot, feeding every
// _data row to its test.
QTEST_MAIN(TestMailSignIn)
#include "test_mail_signin.moc"
