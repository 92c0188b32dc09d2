#pragma once

#include "db/OAuthMail.h"
#include "mail/OAuthSignIn.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Tdm;

namespace fb {
class ResultSet;
}

// How the mail account signs in, on the settings page: "Password", or
// "Accesso Microsoft 365" / "Accesso Google" with the office's application
// registration and "Accedi...", which signs in through the system's
// browser and keeps the tokens in the settings row for every workstation.
// The sign-in runs on the event loop and a thread of its own: the program
// keeps answering while the browser is open.
class MailSignInBox : public QWidget {
    Q_OBJECT
public:
    explicit MailSignInBox(Tdm &dm, QWidget *parent = nullptr);

    // From the settings row on which the set stands ("Password" without one).
    void read(const fb::ResultSet &settings);
    bool usesPassword() const;
    // The fields "Salva" requires besides the account's, in their order
    // (none for the password).
    QList<const QLineEdit *> requiredFields() const;
    // The assignments for the saving statement.
    QStringList assignments() const;
    // How long "Accedi..." waits for the browser.
    void setBoundMs(int milliseconds) { m_boundMs = milliseconds; }

    QComboBox *cmb_accesso;
    QWidget *pnl_oauth;   // the registration, shown for a provider
    QLineEdit *edt_client_id;
    QLineEdit *edt_tenant;
    QLineEdit *edt_segreto;
    QLineEdit *edt_url_autorizza;
    QLineEdit *edt_url_token;
    QLineEdit *edt_ambito;
    QPushButton *bbt_accedi;
    QPushButton *bbt_annulla_accesso;
    QLabel *lbl_accesso;

Q_SIGNALS:
    // The user chose a provider: its SMTP server and port.
    void serverChosen(const QString &host, int port);
    // The password field matters (or not) with the sign-in shown.
    void passwordUsed(bool used);

private:
    void build();
    void shown();
    void chosen();
    void fillAddresses();
    oauthMail::SignIn typed() const;
    void signIn();
    void signedIn(const mail::oauth::Tokens &tokens);
    void failed(const QString &text);
    void cancel();
    void waiting(bool waiting);

    Tdm &m_dm;
    QLabel *m_tenantLabel = nullptr;
    QLabel *m_secretLabel = nullptr;
    mail::oauth::OAuthSignIn m_signIn;
    oauthMail::SignIn m_started;   // the fields as "Accedi..." found them
    int m_boundMs = mail::oauth::RedirectListener::defaultBoundMs;
};

} // namespace velmora
