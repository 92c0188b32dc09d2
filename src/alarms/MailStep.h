#pragma once

#include "mail/SmtpClient.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora {

class PopupNotice;
class Tdm;
struct MailSettings;

// What became of one mail.
struct MailResult {
    bool sent = false;
    // The server's reply to the message when sent, the error's text otherwise.
    QString answer;
    // Not sent because the server offered no encryption where the password
    // needs it: the office must act.
    bool encryptionMissing = false;
    // The failure is this mail's own (the server refused its address, say,
    // or the settings are incomplete): the next mail may still go. Otherwise
    // the server could not be reached or dropped the connection.
    bool ownFailure = false;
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

// Mails deadlines with the settings row as it is read when made, over one
// connection to the server for as long as it keeps it: each deadline's text
// in the body, and the deadline as an event that a mail program adds to a
// calendar with one click (the event the calendar export writes). Every
// failure, the settings' included, comes back as its text: nothing is
// thrown.
class DeadlineMailer {
public:
    // stamp: the moment the mails are made, for their calendar events.
    DeadlineMailer(Tdm &dm, QDateTime stamp, int timeoutMs = mail::SmtpClient::defaultTimeoutMs);
    // Asked again and again during an exchange; true ends it at once.
    void setGiveUp(std::function<bool()> giveUp);

    // A new Message-ID for a mail of these settings.
    QByteArray newMessageId() const;
    // messageId: the one the mail keeps when sent again (a new one when
    // empty); dataSent is told once the whole mail is with the server, its
    // final dot to follow.
    MailResult send(const QString &recipients, const MailedDeadline &deadline, const QByteArray &messageId = {},
                    std::function<void()> dataSent = {});
    // Says goodbye to the server.
    void close();

    ~DeadlineMailer();
    DeadlineMailer(const DeadlineMailer &) = delete;
    DeadlineMailer &operator=(const DeadlineMailer &) = delete;

private:
    Tdm &m_dm;
    QDateTime m_stamp;
    std::unique_ptr<const MailSettings> m_settings;
    QString m_settingsFailure;   // why there are none
    bool m_rememberedTls = false;
    mail::SmtpClient m_client;
};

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
