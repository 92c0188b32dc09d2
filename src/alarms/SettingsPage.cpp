/*
 * Builds the settings page with four parts: the mail configuration group, the memo of recurring
 * addresses, the sign-in box and the daily copy group. open() fills the page from the settings row
 * in t_par. Each field goes through its widget's user property, and the sign-in and plain-mail
 * boxes read the same row. save() checks the required fields, asks for confirmation and runs one
 * UPDATE. That UPDATE is built from fields() and from both boxes' assignments, then t_par is
 * closed. The daily copy time and count are checked and saved separately by saveDailyCopy(), with
 * their own statement.
 */
#include "alarms/SettingsPage.h"

#include "alarms/MailSignInBox.h"
#include "alarms/PlainMailBox.h"
#include "db/DailyCopy.h"
#include "db/Fdm.h"
#include "db/PlainMail.h"
#include "db/Setup.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "db/Texts.h"
#include "mail/Addresses.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "widgets/FieldLabel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// The most characters kept in each of the opening and closing memos, enforced by limitLength().
constexpr int memoLimit = 1000;
// The background of the mail configuration group, applied through its palette.
const QColor groupColour(0xD1, 0xDF, 0xC8);

// Sets the object name and returns the same pointer with its own type, so a widget can be made,
// named and stored in one expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// setMaxLength also cuts text set later by open() down to the limit, not only what is typed.
QLineEdit *lineField(QWidget *parent, const char *name, int limit)
{
    auto *field = named(new QLineEdit(parent), name);
    field->setMaxLength(limit);
    return field;
}

QPlainTextEdit *memoField(QWidget *parent, const char *name)
{
    auto *memo = named(new QPlainTextEdit(parent), name);
    // Both scroll bars, as the lines are not wrapped.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

// A memo has no length limit of its own: what goes past the column's width
// is cut off as it is typed or pasted.
void limitLength(QPlainTextEdit *memo, int limit)
{
    // The memo is the connection's context, so the handler goes away with the memo.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
        guarded([memo, limit] {
            QTextDocument *document = memo->document();
            if (document->characterCount() - 1 <= limit)   // the count includes the last paragraph's end
                return;
            // For example, with a limit of 1000 a paste that leaves 1005 characters gives
            // characterCount 1006. The selection from position 1000 to the end then removes the
            // last 5. That removal fires textChanged again, and the count now passes the check.
            QTextCursor cursor(document);
            cursor.setPosition(limit);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
    });
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    // The label's own font is copied, so only the weight changes and its family and size stay.
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The text of a line or memo through its user property (text, plainText),
// as QDataWidgetMapper reaches any editor.
QString textOf(const QWidget *field)
{
    // A QLineEdit answers with text and a QPlainTextEdit with plainText, so one call serves both
    // kinds of field in fields().
    return field->metaObject()->userProperty().read(field).toString();
}

void setTextOf(QWidget *field, const QString &text)
{
    field->metaObject()->userProperty().write(field, text);
}

} // namespace

// One column of the row and the field that shows it.
struct SettingsPage::Field {
    // The column's name in the settings row, used both to read it and in the UPDATE assignment.
    QString column;
    // Not owned here: the page or one of its groups is its parent.
    QWidget *widget;
};

SettingsPage::SettingsPage(Tdm &dm, QWidget *parent)
    : QWidget(parent), m_dm(dm)
{
    // Must come first: the sign-in connections below use edt_smtp, edt_porta_smtp and edt_pw,
    // which buildGroup() creates.
    buildGroup();

    // This memo gets no limitLength(), unlike the opening and closing memos.
    memo_ind_mail = memoField(this, "memo_ind_mail");
    auto *addresses = new QVBoxLayout;
    addresses->addWidget(boldLabel(QStringLiteral("INDIRIZZI MAIL RICORRENTI"), this));
    memo_ind_mail->setAccessibleName(QStringLiteral("INDIRIZZI MAIL RICORRENTI"));
    addresses->addWidget(new QLabel(QStringLiteral("(digitarne uno per riga)"), this));
    addresses->addWidget(memo_ind_mail, 1);
    // How the account signs in; a provider brings its server. It stands
    // under the recurring addresses, where there is room for a
    // registration's fields, and follows them in the focus order.
    m_signIn = new MailSignInBox(m_dm, this);
    // A chosen provider overwrites host and port. The port goes in as its decimal text, so 587
    // becomes "587".
    connect(m_signIn, &MailSignInBox::serverChosen, this, [this](const QString &host, int port) {
        edt_smtp->setText(host);
        edt_porta_smtp->setText(QString::number(port));
    });
    // The password field is only editable while the sign-in box uses a password.
    connect(m_signIn, &MailSignInBox::passwordUsed, edt_pw, &QLineEdit::setEnabled);
    addresses->addWidget(m_signIn);
    buildDailyCopyGroup();
    addresses->addWidget(grp_copia);

    auto *layout = new QHBoxLayout(this);
    // Stretch 2 against 1: the mail group takes two thirds of the spare width, the address column
    // one third.
    layout->addWidget(GroupBox1, 2);
    layout->addLayout(addresses, 1);

    // Only the two save buttons are connected here; BitBtn8 is left to the page's owner.
    connect(BitBtn7, &QPushButton::clicked, this, guardedSlot(this, &SettingsPage::save));
    connect(bbt_salva_copia, &QPushButton::clicked, this, guardedSlot(this, &SettingsPage::saveDailyCopy));
}

// Saved on its own: an office that sends no mail still sets its copies.
void SettingsPage::buildDailyCopyGroup()
{
    grp_copia = named(new QGroupBox(QStringLiteral("COPIA GIORNALIERA DEL DATABASE"), this), "grp_copia");
    edt_ora_copia = lineField(grp_copia, "edt_ora_copia", 5);
    // Two digits, a dot and two digits, matching the "hh.mm" that saveDailyCopy() parses.
    edt_ora_copia->setInputMask(QStringLiteral("99.99"));
    edt_copie_tenute = named(new QSpinBox(grp_copia), "edt_copie_tenute");
    // At least one copy is always kept, and at most a year of daily ones.
    edt_copie_tenute->setRange(1, 365);
    bbt_salva_copia = named(new QPushButton(QStringLiteral("Salva orario copie"), grp_copia), "bbt_salva_copia");
    bbt_salva_copia->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    lbl_ultima_copia = named(new QLabel(grp_copia), "lbl_ultima_copia");
    lbl_ultima_copia->setWordWrap(true);
    auto *grid = new QGridLayout(grp_copia);
    grid->addWidget(fieldLabel(QStringLiteral("Ora della copia (hh.mm)"), edt_ora_copia), 0, 0);
    grid->addWidget(edt_ora_copia, 0, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Copie giornaliere da tenere"), edt_copie_tenute), 1, 0);
    grid->addWidget(edt_copie_tenute, 1, 1);
    grid->addWidget(bbt_salva_copia, 2, 0, 1, 2, Qt::AlignRight);
    grid->addWidget(lbl_ultima_copia, 3, 0, 1, 2);
}

void SettingsPage::showDailyCopies()
{
    // An empty name means this workstation makes the copies itself. Otherwise the fields are
    // disabled and the label points to the workstation that does.
    const QString server = setup::serverElsewhere(m_dm);
    for (QWidget *field : std::initializer_list<QWidget *>{edt_ora_copia, edt_copie_tenute, bbt_salva_copia})
        field->setEnabled(server.isEmpty());
    lbl_ultima_copia->setText(server.isEmpty()
                                  ? dailyCopy::newestText(setup::backupFolder())
                                  : QStringLiteral("Le copie giornaliere si fanno sulla postazione server (\"%1\"): lì "
                                                   "si impostano e si controllano.")
                                        .arg(server));
}

void SettingsPage::buildGroup()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("CONFIGURAZIONE EMAIL"), this), "GroupBox1");
    QPalette palette = GroupBox1->palette();
    palette.setColor(QPalette::Window, groupColour);
    GroupBox1->setPalette(palette);
    // Without auto-fill the palette's Window colour would not be painted behind the group.
    GroupBox1->setAutoFillBackground(true);

    edt_smtp = lineField(GroupBox1, "edt_smtp", 50);
    edt_porta_smtp = lineField(GroupBox1, "edt_porta_smtp", 5);
    edt_user = lineField(GroupBox1, "edt_user", 50);
    edt_pw = lineField(GroupBox1, "edt_pw", 20);
    edt_pw->setEchoMode(QLineEdit::Password);
    edt_mail_mitt = lineField(GroupBox1, "edt_mail_mitt", 50);
    edt_nome_mitt = lineField(GroupBox1, "edt_nome_mitt", 100);
    edt_oggetto = lineField(GroupBox1, "edt_oggetto", 150);
    memo_inizio = memoField(GroupBox1, "memo_inizio");
    memo_fine = memoField(GroupBox1, "memo_fine");
    for (QPlainTextEdit *memo : {memo_inizio, memo_fine})
        limitLength(memo, memoLimit);
    BitBtn7 = named(new QPushButton(QStringLiteral("Salva"), GroupBox1), "BitBtn7");
    BitBtn7->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn8 = named(new QPushButton(QStringLiteral("Esci"), GroupBox1), "BitBtn8");
    BitBtn8->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // Texts are UTF-8 in the source, so accented labels read correctly.
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), GroupBox1); };
    auto labelFor = [](const char *text, QWidget *field) { return fieldLabel(QString::fromUtf8(text), field); };
    auto *port = new QHBoxLayout;
    port->addWidget(edt_porta_smtp);
    port->addWidget(label("(in genere 25)"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn7);
    buttons->addWidget(BitBtn8);

    auto *grid = new QGridLayout(GroupBox1);
    // Column 0 takes the spare width, so host, user and the full-width rows widen while the port
    // and password column keeps its size.
    grid->setColumnStretch(0, 1);
    grid->addWidget(labelFor("Server SMTP   (es. smtp.istruzione.it)", edt_smtp), 0, 0);
    grid->addWidget(labelFor("Porta SMTP", edt_porta_smtp), 0, 1);
    grid->addWidget(edt_smtp, 1, 0);
    grid->addLayout(port, 1, 1);
    grid->addWidget(labelFor("User Name   (es. codice meccanografico)", edt_user), 2, 0);
    grid->addWidget(labelFor("Password", edt_pw), 2, 1);
    grid->addWidget(edt_user, 3, 0);
    grid->addWidget(edt_pw, 3, 1);
    grid->addWidget(labelFor("E-Mail", edt_mail_mitt), 4, 0, 1, 2);
    grid->addWidget(edt_mail_mitt, 5, 0, 1, 2);
    grid->addWidget(labelFor("Denominazione Mittente", edt_nome_mitt), 6, 0, 1, 2);
    grid->addWidget(edt_nome_mitt, 7, 0, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("==================== CAMPI MAIL ======================"), GroupBox1),
                    8, 0, 1, 2, Qt::AlignHCenter);
    grid->addWidget(labelFor("Oggetto", edt_oggetto), 9, 0, 1, 2);
    grid->addWidget(edt_oggetto, 10, 0, 1, 2);
    grid->addWidget(labelFor("Messaggio (parte iniziale)", memo_inizio), 11, 0, 1, 2);
    grid->addWidget(memo_inizio, 12, 0, 1, 2);
    grid->addWidget(labelFor("Messaggio (parte finale)", memo_fine), 13, 0, 1, 2);
    grid->addWidget(memo_fine, 14, 0, 1, 2);
    // Sending in clear: a block of its own.
    m_plain = new PlainMailBox(GroupBox1);
    grid->addWidget(m_plain, 15, 0, 1, 2);
    grid->addLayout(buttons, 16, 0, 1, 2);
}

// In the order of the saving statement.
QList<SettingsPage::Field> SettingsPage::fields() const
{
    // open() and updateStatement() both walk this list, so a pair added here is loaded and saved
    // with no other change.
    return {{QStringLiteral("smtp"), edt_smtp},
            {QStringLiteral("porta_smtp"), edt_porta_smtp},
            {QStringLiteral("user_name"), edt_user},
            {QStringLiteral("pw"), edt_pw},
            {QStringLiteral("mail_mitt"), edt_mail_mitt},
            {QStringLiteral("ind_mail"), memo_ind_mail},
            {QStringLiteral("nome_mitt"), edt_nome_mitt},
            {QStringLiteral("oggetto"), edt_oggetto},
            {QStringLiteral("msg_inizio"), memo_inizio},
            {QStringLiteral("msg_fine"), memo_fine}};
}

bool SettingsPage::open()
{
    // On failure the fields keep what they showed and the caller is told false.
    try {
        m_dm.open(m_dm.t_par, sql::settings());
    } catch (const Error &e) {
        dialogs().warning(notConnectedWarning(e.text()));
        return false;
    }
    const fb::ResultSet &row = m_dm.t_par;
    // Each field is emptied first, so an empty set or a null column shows blank rather than the
    // text of the last opening.
    for (const Field &f : fields()) {
        setTextOf(f.widget, QString());
        if (row.rowCount() > 0 && !row.value(f.column).isNull())
            setTextOf(f.widget, row.value(f.column).toString());
    }
    const dailyCopy::Settings copies = dailyCopy::read(m_dm);
    edt_ora_copia->setText(copies.at.toString(QStringLiteral("hh.mm")));
    edt_copie_tenute->setValue(copies.keep);
    showDailyCopies();
    // Both boxes read the same row, even an empty one.
    m_plain->read(row);
    m_signIn->read(row);
    // t_par stays open after this; save() closes it.
    return true;
}

void SettingsPage::clearAddresses()
{
    // Only the recurring addresses: the other fields keep their text.
    memo_ind_mail->clear();
}

QString SettingsPage::updateStatement() const
{
    QStringList assignments;
    // The port as well: an apostrophe in it is stored instead of breaking the statement.
    for (const Field &f : fields())
        assignments << f.column + QStringLiteral("='") + testo_sql(textOf(f.widget)) + QLatin1Char('\'');
    assignments << m_plain->assignment();
    assignments << m_signIn->assignments();
    // What was remembered of a server that offered TLS holds for that
    // server only.
    assignments << QStringLiteral("tls_visto=CASE WHEN tls_visto='%1' THEN tls_visto ELSE NULL END")
                       .arg(testo_sql(plainMail::serverOf(edt_smtp->text(), edt_porta_smtp->text().trimmed().toInt())));
    // No WHERE clause: the statement sets every row of parametri.
    return QStringLiteral("UPDATE parametri SET ") + assignments.join(QStringLiteral(", "));
}

void SettingsPage::save()
{
    // A provider's sign-in needs its registration in place of the password.
    QList<const QLineEdit *> required{edt_smtp, edt_porta_smtp, edt_user};
    // Either the password or the sign-in box's own required fields, never both. Only empty text
    // counts as missing; blanks pass.
    required << (m_signIn->usesPassword() ? QList<const QLineEdit *>{edt_pw} : m_signIn->requiredFields());
    required << edt_mail_mitt << edt_nome_mitt;
    if (std::any_of(required.begin(), required.end(), [](const QLineEdit *f) { return f->text().isEmpty(); })) {
        dialogs().warning(QStringLiteral("Tutti i dati sono obbligatori!"));
        return;
    }
    // Both go into every mail's headers, where a line break would add
    // headers of its own.
    for (const auto &[field, name] : {std::pair{edt_mail_mitt, QStringLiteral("L'indirizzo email del mittente")},
                                      std::pair{edt_nome_mitt, QStringLiteral("Il nome del mittente")}}) {
        if (mail::hasControlCharacter(field->text())) {
            dialogs().warning(name + QStringLiteral(" contiene un carattere non ammesso (per esempio un a capo "
                                                    "incollato insieme al testo): correggerlo."));
            return;
        }
    }
    // Answering no leaves the database and t_par untouched.
    if (!dialogs().question(QStringLiteral("Confermi operazione?")))
        return;
    m_dm.run(updateStatement());
    // The row read by open() no longer matches what was saved, so it is closed.
    m_dm.t_par.close();
    dialogs().information(QStringLiteral("Dati memorizzati correttamente!"));
}

void SettingsPage::saveDailyCopy()
{
    // "13.00" parses. "25.00", or a text the mask left with blanks, gives an invalid time and a
    // warning instead.
    const QTime at = QTime::fromString(edt_ora_copia->text(), QStringLiteral("hh.mm"));
    if (!at.isValid()) {
        dialogs().warning(QStringLiteral("Ora della copia non valida: scriverla come hh.mm, per esempio 13.00."));
        return;
    }
    const int keep = edt_copie_tenute->value();
    // The answer may warn that copies will be deleted; declining saves nothing.
    if (!dialogs().question(keepQuestion(keep)))
        return;
    m_dm.run(dailyCopy::saveStatement({at, keep}));
    dialogs().information(QStringLiteral("Dati memorizzati correttamente!"));
}

// Fewer copies kept: how many of those there are will go, and how.
QString SettingsPage::keepQuestion(int keep) const
{
    const QString confirm = QStringLiteral("Confermi operazione?");
    const int was = dailyCopy::read(m_dm).keep;
    const int present = dailyCopy::count(setup::backupFolder());
    // For example, 9 copies present with 7 to keep gives 2 going.
    const int going = present - keep;
    // No warning when the count is not lowered, or when the copies present already fit in the new
    // count.
    if (keep >= was || going <= 0)
        return confirm;
    const QString which = going == 1 ? QStringLiteral("1 in più verrà eliminata (la più vecchia) alla prossima copia "
                                                      "giornaliera")
                                     : QStringLiteral("%1 in più verranno eliminate (le più vecchie), una a ogni nuova "
                                                      "copia giornaliera")
                                           .arg(going);
    // Was 10, keep 7, present 9: the text reads "da 10 a 7: delle 9 copie giornaliere presenti, 2
    // in più verranno eliminate". The confirmation question follows on a new line.
    return QStringLiteral("Le copie giornaliere da tenere passano da %1 a %2: delle %3 copie giornaliere presenti, %4.\n")
               .arg(was)
               .arg(keep)
               .arg(present)
               .arg(which)
           + confirm;
}

} // namespace velmora
