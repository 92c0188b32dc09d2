#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

class PopupNotice;
class Tdm;

// What became of one mail.
struct MailResult {
    bool sent = false;
    // The server's reply to the message when sent, the error's text otherwise.
    QString answer;
    // Not sent because the server offered no encryption where the password
    // needs it: the office must act.
    bool encryptionMissing = false;
    // Not sent because the sign-in to the mail server needs repeating: the
    // mail waits for it.
    bool signInExpired = false;
    // The line a failure shows: "ERRORE INVIO MAIL: " and the error's text.
    QString errorLine() const;
};

// The deadline a mail tells of.
struct MailedDeadline {
    qint64 id = 0;
    QDate date;
    QString time;   // hh.mm, as stored
    QString text;
};

// Mails one deadline through the settings row, read anew: its text in the
// body, and the deadline as an event that a mail program adds to a calendar
// with one click (the event the calendar export writes). Every failure,
// the settings' included, comes back as its text: nothing is thrown.
MailResult mailDeadline(Tdm &dm, const QString &recipients, const MailedDeadline &deadline, int timeoutMs = 30000);

// A mail of the program's own to the office (a daily copy that failed),
// text as its body, through the settings row read here. The exchange is the
// function returned, to be run away from the user-interface thread: it
// gives up as soon as giveUp says so, and throws Error when the mail does
// not go. Throws Error when the settings are not complete.
using OfficeMail = std::function<void(const std::function<bool()> &giveUp)>;
OfficeMail officeMail(Tdm &dm, const QString &recipients, const QString &subject, const QString &text);

// The notice after mails went out: the address of one, or those of several.
void showMailed(PopupNotice &notice, const QStringList &recipients);

} // namespace velmora
