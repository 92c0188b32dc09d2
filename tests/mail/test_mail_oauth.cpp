// The OAuth 2.0 sign-in of the mail account against a provider on loopback:
// the browser's round trip with PKCE and state, the token endpoint's
// grants, the listener that takes one redirect and closes, and XOAUTH2 over
// TLS only.
#include "OAuthServers.h"
#include "SmtpServer.h"
#include "mail/MailMessage.h"
#include "mail/OAuthSignIn.h"
#include "mail/SmtpClient.h"
#include "platform/QuitRequest.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace velmora;
using namespace velmora::mail::oauth;

namespace {

constexpr int signInWaitMs = 30000;

Client clientOf(test::OAuthServers &servers)
{
    return {servers.authorizeUrl(), servers.tokenUrl(), servers.account().clientId, servers.account().clientSecret,
            QStringLiteral("https://outlook.office.com/SMTP.Send offline_access"), {}};
}

// Whether something listens on the loopback port.
bool listening(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

// A sign-in through the tests' browser, to its end; false, with the
// failure told, when it did not end signed in.
bool signedIn(test::OAuthServers &servers, Tokens &tokens)
{
    test::TestBrowser browser;
    OAuthSignIn signIn;
    QSignalSpy done(&signIn, &OAuthSignIn::signedIn);
    QSignalSpy failed(&signIn, &OAuthSignIn::failed);
    signIn.start(clientOf(servers));
    if (!QTest::qWaitFor([&] { return done.count() + failed.count() > 0; }, signInWaitMs) || done.isEmpty()) {
        qWarning("no sign-in: %s", failed.isEmpty() ? "no answer" : qPrintable(failed.first().first().toString()));
        return false;
    }
    tokens = done.first().first().value<Tokens>();
    return true;
}

mail::MailMessage message()
{
    mail::MailMessage message;
    message.setSender(QStringLiteral("segreteria@scuola.example"), QStringLiteral("Segreteria"));
    message.setRecipients(QStringLiteral("preside@scuola.example"));
    message.setSubject(QStringLiteral("AVVISO/SCADENZA"));
    message.setBody(QStringLiteral("Consegna registri"));
    return message;
}

mail::SmtpClient bearerClient(int port, const QString &user, const QString &token)
{
    mail::SmtpClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(port);
    client.setUser(user);
    client.setBearer(token);
    client.setCertificateAuthority(test::certificateAuthority());
    return client;
}

} // namespace

class TestMailOAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QuitRequest::instance().clear(); }

    // RFC 7636, appendix B.
    void challenge()
    {
        QCOMPARE(challengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        const Pkce pkce = newPkce();
        QCOMPARE(pkce.verifier.size(), 43);
        QCOMPARE(pkce.challenge, challengeOf(pkce.verifier));
        QVERIFY(newPkce().verifier != pkce.verifier);
    }

    // The providers' own addresses, and those the settings may name.
    void endpoints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("problem");
        QTest::newRow("Microsoft") << microsoft().tokenUrlFor(QStringLiteral("organizations")) << QString();
        QTest::newRow("Google") << google().authorizeUrlFor(QString()) << QString();
        QTest::newRow("loopback in clear") << "http://127.0.0.1:8080/token" << QString();
        QTest::newRow("localhost in clear") << "http://localhost/token" << QString();
        QTest::newRow("the network in clear")
            << "http://login.example.org/token"
            << "l'indirizzo \"http://login.example.org/token\" non è cifrato (https): l'accesso alla posta non "
               "passa in chiaro sulla rete.";
        QTest::newRow("no address") << "login" << "l'indirizzo \"login\" non è un indirizzo web completo (https://...).";
    }
    void endpoints()
    {
        QFETCH(QString, url);
        QFETCH(QString, problem);
        QCOMPARE(endpointProblem(url), problem);
    }

    void microsoftValues()
    {
        QCOMPARE(microsoft().authorizeUrlFor(QStringLiteral("scuola.example")),
                 QStringLiteral("https://login.microsoftonline.com/scuola.example/oauth2/v2.0/authorize"));
        QCOMPARE(microsoft().scope, QStringLiteral("https://outlook.office.com/SMTP.Send offline_access"));
        QCOMPARE(microsoft().smtpHost, QStringLiteral("smtp.office365.com"));
        QCOMPARE(google().scope, QStringLiteral("https://mail.google.com/"));
        QCOMPARE(providerOf(QStringLiteral("google")), &google());
        QCOMPARE(providerOf(QStringLiteral("password")), nullptr);
    }

    // The browser opens the provider's page with a PKCE challenge and a
    // state, comes back to 127.0.0.1, and the code turns into tokens; the
    // listener then takes nothing more. Google's desktop registrations
    // also send their secret.
    void signIn_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("public client") << QString();
        QTest::newRow("with the registration's secret") << "segreto-non-riservato";
    }
    void signIn()
    {
        QFETCH(QString, secret);
        test::OAuthAccount account;
        account.clientSecret = secret;
        test::OAuthServers servers(account);
        test::TestBrowser browser;
        OAuthSignIn signIn;
        QSignalSpy done(&signIn, &OAuthSignIn::signedIn);
        QSignalSpy failed(&signIn, &OAuthSignIn::failed);
        signIn.start(clientOf(servers));
        QVERIFY(signIn.running());
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + failed.count() > 0, signInWaitMs);
        QCOMPARE(failed.count(), 0);
        const auto tokens = done.first().first().value<Tokens>();
        QVERIFY(!tokens.access.isEmpty());
        QCOMPARE(servers.refreshTokens(), QStringList{tokens.refresh});
        QCOMPARE(tokens.expiresInSeconds, 3600);
        QVERIFY(!signIn.running());

        QCOMPARE(browser.opened().size(), 1);
        const QUrlQuery asked(browser.opened().first());
        QCOMPARE(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
        QVERIFY(asked.queryItemValue(QStringLiteral("state")).size() >= 32);
        QCOMPARE(asked.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
                 QStringLiteral("https://outlook.office.com/SMTP.Send offline_access"));
        const QUrl redirect = browser.redirect();
        QCOMPARE(redirect.scheme(), QStringLiteral("http"));
        QCOMPARE(redirect.host(), QStringLiteral("localhost"));
        QTRY_VERIFY_WITH_TIMEOUT(browser.visited(), signInWaitMs);
        QVERIFY2(browser.page().startsWith(QLatin1String("200\n")) && browser.page().contains(QStringLiteral("Risposta ricevuta")),
                 qPrintable(browser.page()));
        QVERIFY(!listening(static_cast<quint16>(redirect.port())));
    }

    // A redirect that does not carry the state sent, or that carries the
    // provider's refusal: no code is traded, the listener closes.
    void refusedRedirect_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("another state")
            << "tamper-state"
            << "la risposta arrivata al browser non corrisponde a questa richiesta di accesso (state diverso): "
               "ripetere Accedi...";
        QTest::newRow("access denied") << "deny" << "il fornitore non ha concesso l'accesso (access_denied: L'utente ha rifiutato)";
    }
    void refusedRedirect()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        test::OAuthServers servers;
        servers.command(command);
        test::TestBrowser browser;
        OAuthSignIn signIn;
        QSignalSpy done(&signIn, &OAuthSignIn::signedIn);
        QSignalSpy failed(&signIn, &OAuthSignIn::failed);
        signIn.start(clientOf(servers));
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() > 0, signInWaitMs);
        QCOMPARE(failed.first().first().toString(), text);
        QCOMPARE(done.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(browser.visited(), signInWaitMs);
        QVERIFY(browser.page().contains(QStringLiteral("Accesso non riuscito")));
        QCOMPARE(servers.grants(QStringLiteral("authorization_code")), 0);
        QVERIFY(!listening(static_cast<quint16>(browser.redirect().port())));
        QVERIFY(!signIn.running());
    }

    // The user never finishes in the browser: the listener closes when the
    // user cancels, when the program is asked to end and after its bound.
    void abandoned_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");   // the failure told, empty for none
        QTest::newRow("cancelled") << "cancel" << QString();
        QTest::newRow("program ending") << "quit" << QString();
        QTest::newRow("bound passed") << "bound" << "nessuna risposta dal browser entro 0.3 secondi: ripetere Accedi...";
    }
    void abandoned()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        test::OAuthServers servers;
        test::TestBrowser browser(false);
        OAuthSignIn signIn;
        QSignalSpy failed(&signIn, &OAuthSignIn::failed);
        signIn.start(clientOf(servers), how == QLatin1String("bound") ? 300 : RedirectListener::defaultBoundMs);
        const auto port = static_cast<quint16>(browser.redirect().port());
        QVERIFY(port != 0);
        QVERIFY(listening(port));
        if (how == QLatin1String("cancel"))
            signIn.cancel();
        else if (how == QLatin1String("quit"))
            QuitRequest::instance().request();
        else
            QTRY_VERIFY_WITH_TIMEOUT(failed.count() > 0, signInWaitMs);
        QVERIFY(!signIn.running());
        QVERIFY(!listening(port));
        QCOMPARE(failed.isEmpty() ? QString() : failed.first().first().toString(), text);
    }

    // The refresh grant brings a new access token and, rotated, a new
    // refresh token; the one used is no good any more.
    void renewal()
    {
        test::OAuthServers servers;
        Tokens first;
        QVERIFY(signedIn(servers, first));
        const TokenEndpoint endpoint(clientOf(servers));
        const Tokens renewed = endpoint.renew(first.refresh);
        QVERIFY(renewed.access != first.access);
        QVERIFY(!renewed.refresh.isEmpty() && renewed.refresh != first.refresh);
        QCOMPARE(servers.refreshTokens(), QStringList{renewed.refresh});
        try {
            endpoint.renew(first.refresh);
            QFAIL("a used refresh token renewed");
        } catch (const TokenRefused &e) {
            QCOMPARE(e.text(), QStringLiteral("il fornitore ha rifiutato la richiesta (invalid_grant: Token non valido o revocato)"));
        }
    }

    void tokenEndpointInClear()
    {
        Client client;
        client.tokenUrl = QStringLiteral("http://login.example.org/token");
        client.clientId = QStringLiteral("x");
        try {
            TokenEndpoint(client).renew(QStringLiteral("rinnovo"));
            QFAIL("a refresh token sent in clear");
        } catch (const TokenRefused &) {
            QFAIL("told as refused");
        } catch (const Error &e) {
            QVERIFY(e.text().contains(QStringLiteral("non è cifrato (https)")));
        }
    }

    // XOAUTH2 over STARTTLS with a valid token; an expired one is refused
    // as a login, which a new token may mend.
    void xoauth2()
    {
        test::OAuthServers servers;
        Tokens tokens;
        QVERIFY(signedIn(servers, tokens));
        mail::SmtpClient client = bearerClient(servers.smtpPort(), servers.account().user, tokens.access);
        QCOMPARE(client.send(message()), QStringLiteral("250 Message accepted"));
        QVERIFY(client.encrypted());
        QCOMPARE(servers.mails(), (QList<QStringList>{{QStringLiteral("preside@scuola.example")}}));

        servers.command(QStringLiteral("expire"));
        // A connection keeps its login: the token is looked at by a new one.
        client.close();
        try {
            client.send(message());
            QFAIL("an expired token accepted");
        } catch (const mail::LoginRefused &e) {
            QVERIFY2(e.text().contains(QLatin1String("535 5.7.3")), qPrintable(e.text()));
            QVERIFY(!e.text().contains(tokens.access));
        }
        QCOMPARE(servers.logins(QStringLiteral("refused")), 1);
        QCOMPARE(servers.mails().size(), 1);
    }

    // A token never goes out in clear, whatever the office allowed for the
    // password: a server without STARTTLS gets no login at all.
    void bearerNeverInClear()
    {
        test::SmtpServer plain;
        mail::SmtpClient client = bearerClient(plain.port(), plain.setup().user, QStringLiteral("codice-di-accesso"));
        client.setAllowPlain(true);
        try {
            client.send(message());
            QFAIL("sent in clear");
        } catch (const mail::NoEncryption &e) {
            QCOMPARE(e.text(), QStringLiteral("il server SMTP 127.0.0.1 non offre una connessione cifrata (STARTTLS) e "
                                              "l'accesso alla posta con Microsoft 365 o Google si fa solo su una "
                                              "connessione cifrata. La mail resta in coda: controllare server e "
                                              "porta in Parametri > Configura invio Email."));
        }
        QCOMPARE(plain.messages().size(), 0);
    }
};

QTEST_MAIN(TestMailOAuth)
#include "test_mail_oauth.moc"
