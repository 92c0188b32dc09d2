#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

class MailSignInBox;
class PlainMailBox;
class Tdm;

// The page "Parametri": the mail account, the texts of the notification
// mails and the recurring addresses, kept in the one row of parametri.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(Tdm &dm, QWidget *parent = nullptr);

    // "Configura invio Email" before the page is shown: reads the row into
    // the fields. False, after the not-connected warning, when the page is
    // not to be shown.
    bool open();
    // At each showing of the main window, once the deadline editor has
    // taken the addresses.
    void clearAddresses();
    // "Salva".
    void save();
    // "Salva orario copie": the daily copy's time and the copies kept; a
    // lower number says first how many copies will go.
    void saveDailyCopy();

    QGroupBox *GroupBox1;
    QLineEdit *edt_smtp;
    QLineEdit *edt_porta_smtp;
    QLineEdit *edt_user;
    QLineEdit *edt_pw;
    QLineEdit *edt_mail_mitt;
    QLineEdit *edt_nome_mitt;
    QLineEdit *edt_oggetto;
    QPlainTextEdit *memo_inizio;
    QPlainTextEdit *memo_fine;
    QPlainTextEdit *memo_ind_mail;
    QPushButton *BitBtn7;
    QPushButton *BitBtn8;   // "Esci": the main window connects it to its closing
    QGroupBox *grp_copia;
    QLineEdit *edt_ora_copia;
    QSpinBox *edt_copie_tenute;
    QPushButton *bbt_salva_copia;
    QLabel *lbl_ultima_copia;   // the newest daily copy, its size and its check

private:
    struct Field;
    QList<Field> fields() const;
    void buildGroup();
    void buildDailyCopyGroup();
    // The daily copies are made, set and seen on the workstation that holds
    // the database only.
    void showDailyCopies();
    QString keepQuestion(int keep) const;
    QString updateStatement() const;

    Tdm &m_dm;
    PlainMailBox *m_plain = nullptr;   // "Consenti invio senza cifratura"
    MailSignInBox *m_signIn = nullptr;   // "Password" or a provider's "Accedi..."
};

} // namespace velmora
