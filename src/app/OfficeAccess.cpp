#include "app/Fmenu.h"

#include "db/Fdm.h"
#include "db/OfficeLogin.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/QuitRequest.h"

#include <QDebug>
#include <QLabel>

namespace velmora {

// The server refused the login. A workstation that has nothing set up, or
// only the password its user typed (changed since on the server), asks for
// the office's password; a login from the office's file or the environment
// is the office's own choice: the box says what to do instead.
void Tfrm_menu::loginRefused()
{
    const office::Credentials now = office::credentials();
    if (now.source == office::Source::SystemFile || now.source == office::Source::Environment) {
        giveUp(office::refused(now.source));
        return;
    }
    // The box is modal and the timer keeps firing: no second attempt meanwhile.
    timer_connetti.stop();
    bool given = false;
    try {
        given = askOfficePassword();
    } catch (const Error &e) {
        giveUp(e.text());   // the server went away meanwhile, or the file could not be written
        return;
    }
    if (given)
        timer_connetti.start();
    else if (!quitRequested())
        giveUp(office::noPasswordGiven());
}

// Checked against the server before it is kept; the text typed is never
// shown again nor written anywhere but the credentials file.
bool Tfrm_menu::askOfficePassword()
{
    Dialogs &d = dialogs();
    for (;;) {
        const std::optional<QString> typed = d.password(office::passwordTitle(), office::passwordPrompt());
        if (!typed || typed->isEmpty() || quitRequested())
            return false;
        if (office::accepts(m_dm->databaseName, {office::officeUser(), *typed})) {
            office::store(*typed);
            return true;
        }
        d.warning(office::wrongPassword());
    }
}

// Once a start: a server that still lets SYSDBA in with the password of the
// old instructions is open to anyone on the school's network.
void Tfrm_menu::warnIfServerOpen()
{
    if (m_serverChecked || !m_dm->throughServer())
        return;
    m_serverChecked = true;
    const fb::Login used = Tdm::login();
    const fb::Login published = office::publishedLogin();
    const bool usesPublished =
        used.user.compare(published.user, Qt::CaseInsensitive) == 0 && used.password == published.password;
    if (!usesPublished && !office::openToPublished(m_dm->databaseName))
        return;
    auto *label = statusNotice(QStringLiteral("lbl_server_aperto"));
    label->setText(office::openServerNotice());
    label->setToolTip(office::openServerWarning());
    label->setAccessibleDescription(office::openServerWarning());
    label->show();
    qWarning().noquote() << office::openServerWarning();
}

} // namespace velmora
