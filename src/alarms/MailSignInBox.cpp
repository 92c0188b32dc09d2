/*
 * Lets the settings page choose how the mail account signs in: a password, or a provider whose
 * registration fields appear below the choice. Choosing a provider fills its known addresses and
 * scope and asks the page, through serverChosen, to set its SMTP server. "Accedi..." copies the
 * fields into m_started, starts m_signIn, and waits. When the tokens arrive, it writes that copy
 * and the tokens to the database at once, while the page saves the other fields through
 * assignments(). Every handler reached from a signal runs inside guarded, so an error it throws
 * never escapes the event loop.
 */
#include "alarms/MailSignInBox.h"

#include "alarms/MailAccess.h"
#include "db/Fdm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "widgets/FieldLabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace velmora {

namespace {

const QString signedInState = QStringLiteral("Accesso eseguito.");
const QString notSignedInState = QStringLiteral("Accesso non ancora eseguito: premere \"Accedi...\".");
// A prefix: both a failed start and a failed sign-in append the provider's or the error's text to
// it.
const QString failure = QStringLiteral("Accesso non riuscito: ");

// The object name lets the field be found by name, and limit caps what can be typed.
QLineEdit *lineField(QWidget *parent, const char *name, int limit)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(limit);
    return field;
}

} // namespace

MailSignInBox::MailSignInBox(Tdm &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    build();
    // currentIndexChanged fires on every change of index, read()'s setCurrentIndex included, so
    // visibility always follows the choice shown.
    connect(cmb_accesso, &QComboBox::currentIndexChanged, this, &MailSignInBox::shown);
    // activated fires only on the user's choice, so loading the settings in read() never
    // overwrites the stored addresses and scope with the provider's defaults.
    connect(cmb_accesso, &QComboBox::activated, this, [this] { guarded([this] { chosen(); }); });
    // textEdited fires for typing only, not for setText, so read() restoring the tenant leaves the
    // stored addresses alone.
    connect(edt_tenant, &QLineEdit::textEdited, this, [this] { guarded([this] { fillAddresses(); }); });
    connect(bbt_accedi, &QPushButton::clicked, this, guardedSlot(this, &MailSignInBox::signIn));
    connect(bbt_annulla_accesso, &QPushButton::clicked, this, guardedSlot(this, &MailSignInBox::cancel));
    connect(&m_signIn, &mail::oauth::OAuthSignIn::signedIn, this,
            [this](const mail::oauth::Tokens &tokens) { guarded([&] { signedIn(tokens); }); });
    connect(&m_signIn, &mail::oauth::OAuthSignIn::failed, this,
            [this](const QString &text) { guarded([&] { failed(text); }); });
    // The box starts on "Password", at index 0, so this hides the panel and emits
    // passwordUsed(true) before any settings are read.
    shown();
}

void MailSignInBox::build()
{
    cmb_accesso = new QComboBox(this);
    cmb_accesso->setObjectName(QStringLiteral("cmb_accesso"));
    // The item data are the keys that shown, read and typed compare. Index 0, the password, is
    // also read()'s fallback.
    cmb_accesso->addItem(QStringLiteral("Password"), oauthMail::passwordKind);
    cmb_accesso->addItem(QStringLiteral("Accesso Microsoft 365"), mail::oauth::microsoft().key);
    cmb_accesso->addItem(QStringLiteral("Accesso Google"), mail::oauth::google().key);

    pnl_oauth = new QWidget(this);
    pnl_oauth->setObjectName(QStringLiteral("pnl_oauth"));
    edt_client_id = lineField(pnl_oauth, "edt_client_id", 200);
    edt_tenant = lineField(pnl_oauth, "edt_tenant", 100);
    edt_segreto = lineField(pnl_oauth, "edt_segreto", 200);
    edt_segreto->setEchoMode(QLineEdit::Password);
    edt_url_autorizza = lineField(pnl_oauth, "edt_url_autorizza", 300);
    edt_url_token = lineField(pnl_oauth, "edt_url_token", 300);
    edt_ambito = lineField(pnl_oauth, "edt_ambito", 300);
    bbt_accedi = new QPushButton(QStringLiteral("Accedi..."), pnl_oauth);
    bbt_accedi->setObjectName(QStringLiteral("bbt_accedi"));
    bbt_annulla_accesso = new QPushButton(QStringLiteral("Annulla accesso"), pnl_oauth);
    bbt_annulla_accesso->setObjectName(QStringLiteral("bbt_annulla_accesso"));
    // Shown only while a sign-in is waiting for the browser.
    bbt_annulla_accesso->setVisible(false);
    lbl_accesso = new QLabel(pnl_oauth);
    lbl_accesso->setObjectName(QStringLiteral("lbl_accesso"));
    lbl_accesso->setWordWrap(true);

    auto *fields = new QGridLayout(pnl_oauth);
    fields->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // One row per field, label in column 0. The buttons and the state label then take the next two
    // rows across both columns.
    for (const auto &[text, field] : {std::pair{"ID applicazione (client ID)", edt_client_id},
                                      std::pair{"Tenant (solo Microsoft 365)", edt_tenant},
                                      std::pair{"Segreto client (solo Google)", edt_segreto},
                                      std::pair{"Indirizzo di autorizzazione", edt_url_autorizza},
                                      std::pair{"Indirizzo dei token", edt_url_token},
                                      std::pair{"Permessi richiesti (scope)", edt_ambito}}) {
        QLabel *label = fieldLabel(QString::fromUtf8(text), field);
        // The tenant and secret labels are kept so that shown() can hide them together with their
        // fields.
        if (field == edt_tenant)
            m_tenantLabel = label;
        else if (field == edt_segreto)
            m_secretLabel = label;
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bbt_accedi);
    buttons->addWidget(bbt_annulla_accesso);
    buttons->addStretch();
    fields->addLayout(buttons, row++, 0, 1, 2);
    fields->addWidget(lbl_accesso, row, 0, 1, 2);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fieldLabel(QStringLiteral("Accesso alla posta"), cmb_accesso), 0, 0);
    layout->addWidget(cmb_accesso, 0, 1);
    layout->addWidget(pnl_oauth, 1, 0, 1, 2);
    // The empty third row takes any extra height, keeping the fields at the top.
    layout->setRowStretch(2, 1);
}

// The fields of the choice shown, whoever made it.
void MailSignInBox::shown()
{
    const QString kind = cmb_accesso->currentData().toString();
    pnl_oauth->setVisible(kind != oauthMail::passwordKind);
    // The tenant is Microsoft's, the secret Google's.
    for (QWidget *part : {static_cast<QWidget *>(edt_tenant), static_cast<QWidget *>(m_tenantLabel)})
        part->setVisible(kind == mail::oauth::microsoft().key);
    for (QWidget *part : {static_cast<QWidget *>(edt_segreto), static_cast<QWidget *>(m_secretLabel)})
        part->setVisible(kind == mail::oauth::google().key);
    Q_EMIT passwordUsed(kind == oauthMail::passwordKind);
}

// The user chose a provider: its known values.
void MailSignInBox::chosen()
{
    const mail::oauth::Provider *provider = mail::oauth::providerOf(cmb_accesso->currentData().toString());
    if (!provider)
        return;
    // An existing tenant is kept, so choosing Microsoft again never discards one the user typed.
    if (provider == &mail::oauth::microsoft() && edt_tenant->text().trimmed().isEmpty())
        edt_tenant->setText(mail::oauth::defaultTenant);
    // The tenant is set first, because the addresses are built from it.
    fillAddresses();
    edt_ambito->setText(provider->scope);
    Q_EMIT serverChosen(provider->smtpHost, provider->smtpPort);
}

void MailSignInBox::fillAddresses()
{
    // With no provider, as for the password, the address fields keep whatever they hold.
    if (const mail::oauth::Provider *provider = mail::oauth::providerOf(cmb_accesso->currentData().toString())) {
        edt_url_autorizza->setText(provider->authorizeUrlFor(edt_tenant->text()));
        edt_url_token->setText(provider->tokenUrlFor(edt_tenant->text()));
    }
}

void MailSignInBox::read(const fb::ResultSet &settings)
{
    const oauthMail::SignIn signIn = oauthMail::read(settings);
    const int index = cmb_accesso->findData(signIn.kind);
    // A stored kind that no item carries falls back to the password, at index 0.
    cmb_accesso->setCurrentIndex(index < 0 ? 0 : index);
    edt_client_id->setText(signIn.clientId);
    edt_tenant->setText(signIn.tenant);
    edt_segreto->setText(signIn.clientSecret);
    edt_url_autorizza->setText(signIn.authorizeUrl);
    edt_url_token->setText(signIn.tokenUrl);
    edt_ambito->setText(signIn.scope);
    // The state depends only on the presence of a refresh token, not on the access token or its
    // expiry.
    lbl_accesso->setText(signIn.refreshToken.isEmpty() ? notSignedInState : signedInState);
}

bool MailSignInBox::usesPassword() const
{
    return cmb_accesso->currentData().toString() == oauthMail::passwordKind;
}

QList<const QLineEdit *> MailSignInBox::requiredFields() const
{
    // An empty list means the password is chosen, which signIn() takes as nothing to do.
    if (usesPassword())
        return {};
    return {edt_client_id, edt_url_autorizza, edt_url_token, edt_ambito};
}

oauthMail::SignIn MailSignInBox::typed() const
{
    oauthMail::SignIn signIn;
    signIn.kind = cmb_accesso->currentData().toString();
    signIn.clientId = edt_client_id->text().trimmed();
    signIn.clientSecret = edt_segreto->text();
    signIn.tenant = edt_tenant->text().trimmed();
    signIn.authorizeUrl = edt_url_autorizza->text().trimmed();
    signIn.tokenUrl = edt_url_token->text().trimmed();
    // simplified collapses runs of whitespace, so "a   b\n c" is stored as "a b c".
    signIn.scope = edt_ambito->text().simplified();
    return signIn;
}

QStringList MailSignInBox::assignments() const
{
    return oauthMail::settingsAssignments(typed());
}

void MailSignInBox::signIn()
{
    const QList<const QLineEdit *> required = requiredFields();
    // With the password chosen, there is no provider to sign in with.
    if (required.isEmpty())
        return;
    if (std::any_of(required.begin(), required.end(), [](const QLineEdit *f) { return f->text().trimmed().isEmpty(); })) {
        dialogs().warning(QStringLiteral("Per \"Accedi...\" servono l'ID applicazione, l'indirizzo di autorizzazione, "
                                         "l'indirizzo dei token e i permessi richiesti."));
        return;
    }
    // The copy is what gets saved with the tokens, so edits made while the browser is open do not
    // change it.
    m_started = typed();
    try {
        // If start throws, waiting(true) is never reached, so the buttons stay as they were.
        m_signIn.start(clientOf(m_started), m_boundMs);
    } catch (const Error &e) {
        dialogs().warning(failure + e.text());
        return;
    }
    waiting(true);
    lbl_accesso->setText(QStringLiteral("Completare l'accesso nella pagina del fornitore che si è aperta nel browser."));
}

void MailSignInBox::signedIn(const mail::oauth::Tokens &tokens)
{
    waiting(false);
    oauthMail::SignIn signIn = m_started;
    signIn.refreshToken = tokens.refresh;
    signIn.accessToken = tokens.access;
    // The expiry comes from the program's clock plus the provider's lifetime; for example, 3600
    // seconds gives an hour from now.
    signIn.expiry = now().addSecs(tokens.expiresInSeconds);
    // Written straight away, apart from "Salva", so every workstation can send mail with this
    // account at once.
    m_dm.run(oauthMail::signedIn(signIn));
    lbl_accesso->setText(signedInState);
    dialogs().information(QStringLiteral("Accesso eseguito: le mail delle scadenze partiranno con questo account da "
                                         "ogni postazione. Premere \"Salva\" per memorizzare anche gli altri dati "
                                         "della pagina."));
}

void MailSignInBox::failed(const QString &text)
{
    waiting(false);
    lbl_accesso->setText(QStringLiteral("Accesso non riuscito."));
    dialogs().warning(failure + text);
}

void MailSignInBox::cancel()
{
    // The sign-in is cancelled first, then the buttons are reset and the label updated.
    m_signIn.cancel();
    waiting(false);
    lbl_accesso->setText(QStringLiteral("Accesso annullato."));
}

void MailSignInBox::waiting(bool waiting)
{
    // While waiting, "Accedi..." is disabled so that no second sign-in can start, and only
    // "Annulla accesso" is shown.
    bbt_accedi->setEnabled(!waiting);
    bbt_annulla_accesso->setVisible(waiting);
}

} // namespace velmora
