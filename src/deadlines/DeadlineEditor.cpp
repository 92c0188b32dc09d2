/*
 * A group box for typing, checking and saving one deadline: its text, date, hour and minute, the
 * workstation that shows it and an optional mail address. selectRow fills the fields from the
 * current row of m_dm.t_sca after taking that row through blocca, and the hidden labels keep the
 * row's id and its workstation key ("tutti" for everyone). insert and modify each read the fields
 * once into a Typed value, run the checks in a fixed order, call sblocca, pad the time and run one
 * statement. They then reread the page's lists through PageLinks, move the list back onto the row
 * and clear the fields. clear also calls sblocca, so a held row is given back whenever the fields
 * are emptied.
 */
#include "deadlines/DeadlineEditor.h"

#include "db/Fdm.h"
#include "db/OAuthMail.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "deadlines/PageLinks.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "widgets/FieldLabel.h"
#include "widgets/FocusReason.h"
#include "widgets/MaskedDateEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace velmora {

namespace {

// Both the line edit's maximum length and the counter of characters left start from this value,
// which matches the 250-character SCADENZA column.
constexpr int longest = 250;

// Gives the widget its object name and returns it, so that creating and naming fit in one
// expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name);
}

// The column holds a value other than the empty text.
bool filled(const fb::ResultSet &set, const QString &column)
{
    const QVariant v = set.value(column);
    return !v.isNull() && !v.toString().isEmpty();
}

} // namespace

// What the user typed, read once per action.
struct DeadlineEditor::Typed {
    QString text;
    QString dateText;
    QDate date;
    QString hour;
    QString minute;
    QString address;   // untrimmed, as it is stored
    bool blankDate;
    bool hasAddress() const { return !address.trimmed().isEmpty(); }
    bool missing() const { return text.isEmpty() || blankDate || hour.isEmpty() || minute.isEmpty(); }
    // Joins the fields as they are, so "09" and "30" give "09.30", the hh.mm form in which times
    // are stored and located.
    QString timeText() const { return hour + QLatin1Char('.') + minute; }
};

DeadlineEditor::DeadlineEditor(Tdm &dm, PageLinks &links, QWidget *parent)
    : QGroupBox(QStringLiteral("DATI"), parent), m_dm(dm), m_links(links)
{
    setObjectName(QStringLiteral("GroupBox7"));
    edt_scad = named(new QLineEdit(this), "edt_scad");
    edt_scad->setMaxLength(longest);
    lbl_caratteri = named(new QLabel(QString::number(longest), this), "lbl_caratteri");
    mke_data_scad = named(new MaskedDateEdit(this), "mke_data_scad");
    edt_ora = named(new QLineEdit(this), "edt_ora");
    edt_min = named(new QLineEdit(this), "edt_min");
    const QRegularExpression digits(QStringLiteral("[0-9]{0,2}"));
    for (QLineEdit *f : {edt_ora, edt_min}) {
        f->setMaxLength(2);
        // Only digits get through; every other key is dropped.
        f->setValidator(new QRegularExpressionValidator(digits, f));
        f->setFixedWidth(36);
        f->installEventFilter(this);
    }
    cmb_utente_scad = named(new QComboBox(this), "cmb_utente_scad");
    cmb_utente_scad->setToolTip(QStringLiteral("Lasciare in bianco se si vuole visualizzare la scadenza su tutti i computer"));
    cmb_utente_scad->installEventFilter(this);
    edt_mail_dest = named(new QComboBox(this), "edt_mail_dest");
    edt_mail_dest->setEditable(true);
    edt_mail_dest->setInsertPolicy(QComboBox::NoInsert);
    // Hidden holders: the workstation key written to the pc column ("tutti" means every
    // workstation) and the id of the row being edited, which modify and remove use in their WHERE.
    lbl_pc_sca = named(new QLabel(QStringLiteral("tutti"), this), "lbl_pc_sca");
    lbl_id_scadenza = named(new QLabel(this), "lbl_id_scadenza");
    lbl_pc_sca->hide();
    lbl_id_scadenza->hide();

    auto *grid = new QGridLayout(this);
    // Each label close above its field: the page fits a laptop's screen.
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(6, 4, 6, 4);
    auto *caption = new QHBoxLayout;
    caption->addWidget(fieldLabel(QStringLiteral("Scadenza"), edt_scad));
    caption->addStretch();
    caption->addWidget(new QLabel(QStringLiteral("( caratteri disponibili:"), this));
    caption->addWidget(lbl_caratteri);
    caption->addWidget(new QLabel(QStringLiteral(")"), this));
    grid->addLayout(caption, 0, 0, 1, 4);
    grid->addWidget(edt_scad, 1, 0, 1, 4);
    grid->addWidget(fieldLabel(QStringLiteral("Data"), mke_data_scad), 2, 0);
    grid->addWidget(fieldLabel(QStringLiteral("Ora"), edt_ora), 2, 1);
    grid->addWidget(fieldLabel(QStringLiteral("Min."), edt_min), 2, 3);
    grid->addWidget(mke_data_scad, 3, 0);
    grid->addWidget(edt_ora, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral(":"), this), 3, 2);
    grid->addWidget(edt_min, 3, 3);
    grid->addWidget(fieldLabel(QStringLiteral("Da visualizzare solo sul PC di:"), cmb_utente_scad), 4, 0, 1, 4);
    grid->addWidget(cmb_utente_scad, 5, 0, 1, 4);
    grid->addWidget(fieldLabel(QStringLiteral("Invia avviso alla mail:"), edt_mail_dest), 6, 0, 1, 4);
    grid->addWidget(edt_mail_dest, 7, 0, 1, 4);

    Panel4 = named(new QWidget(this), "Panel4");
    bbt_ins = button(Panel4, "bbt_ins", QStringLiteral("Inserisci"));
    bbt_mod = button(Panel4, "bbt_mod", QStringLiteral("Modifica"));
    BitBtn4 = button(Panel4, "BitBtn4", QStringLiteral("Elimina"));
    bbt_pul_scad = button(Panel4, "bbt_pul_scad", QStringLiteral("Pulisci"));
    BitBtn9 = button(Panel4, "BitBtn9", QString());
    BitBtn9->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn9->setToolTip(QStringLiteral("Esci"));
    BitBtn9->setAccessibleName(BitBtn9->toolTip());
    auto *bar = new QHBoxLayout(Panel4);
    bar->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {bbt_ins, bbt_mod, BitBtn4, bbt_pul_scad, BitBtn9})
        bar->addWidget(b);
    grid->addWidget(Panel4, 8, 0, 1, 4);
    setTabOrder(edt_scad, mke_data_scad);
    setTabOrder(mke_data_scad, edt_ora);
    setTabOrder(edt_ora, edt_min);
    setTabOrder(edt_min, cmb_utente_scad);
    setTabOrder(cmb_utente_scad, edt_mail_dest);

    connect(bbt_ins, &QPushButton::clicked, this, guardedSlot(this, &DeadlineEditor::insert));
    connect(bbt_mod, &QPushButton::clicked, this, guardedSlot(this, &DeadlineEditor::modify));
    connect(BitBtn4, &QPushButton::clicked, this, guardedSlot(this, &DeadlineEditor::remove));
    connect(bbt_pul_scad, &QPushButton::clicked, this, guardedSlot(this, &DeadlineEditor::clear));
    // activated fires only on a choice made by the user, so the setCurrentText calls in selectRow
    // and fillLists never overwrite lbl_pc_sca.
    connect(cmb_utente_scad, &QComboBox::activated, this, [this] { guarded([this] { chooseAddressee(); }); });
    connect(edt_scad, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The counter shows what is left of the limit: for example, 240 typed characters leave 10.
        lbl_caratteri->setText(QString::number(longest - text.size()));
    });
}

DeadlineEditor::Typed DeadlineEditor::typed() const
{
    const QString dateText = mke_data_scad->text();
    // A text that is not a full dd/MM/yyyy date yields an invalid QDate; mke_data_scad->isBlank()
    // is what tells an empty field.
    return {edt_scad->text(),
            dateText,
            QDate::fromString(dateText, QStringLiteral("dd/MM/yyyy")),
            edt_ora->text(),
            edt_min->text(),
            edt_mail_dest->currentText(),
            mke_data_scad->isBlank()};
}

bool DeadlineEditor::checkMoment(const Typed &t) const
{
    const QDateTime now = velmora::now();
    // A date before today is refused outright; the time is compared only when the date is today.
    if (t.date < now.date()) {
        dialogs().warning(QStringLiteral("La data di scadenza non può essere inferiore alla data di oggi!!"));
        return false;
    }
    const QTime due(t.hour.toInt(), t.minute.toInt(), 0);
    // The current minute is refused as well: at 14:30 a deadline set for 14:30 is already due.
    if (t.date == now.date() && now.time() >= due) {
        dialogs().warning(QStringLiteral("L'ora di scadenza non può essere inferiore a data/ora di oggi!!"));
        return false;
    }
    return true;
}

bool DeadlineEditor::checkAddressee(const Typed &t) const
{
    // Passes when there is no address (spaces alone count as none) or when a user is chosen;
    // otherwise the message depends on whether the user list was ever filled.
    if (!t.hasAddress() || !cmb_utente_scad->currentText().isEmpty())
        return true;
    // Once read, the list holds at least its blank entry. Never read (no
    // connection when the window was shown), it cannot tell whether there is
    // a computer to choose: the deadline would go to every workstation.
    if (cmb_utente_scad->count() == 0)
        dialogs().warning(QStringLiteral("Elenco degli utenti non disponibile: non è possibile scegliere il computer su cui visualizzare l'avviso di avvenuto invio!\n"
                                         "Verificare che il Server sia acceso e che la connessione sia stabilita, quindi riaprire la finestra."));
    else
        dialogs().warning(QStringLiteral("Per le scadenze da inviare a mezzo mail è necessario scegliere il computer su cui visualizzare l'avviso di avvenuto invio!"));
    return false;
}

bool DeadlineEditor::checkSettings() const
{
    // Reads the settings afresh at each check and closes the set after, so values changed by
    // another workstation are taken into account.
    m_dm.open(m_dm.t_par, sql::settings());
    // With no settings row at all the loop cannot make the result true, so the warning is shown.
    bool complete = m_dm.t_par.rowCount() > 0;
    // A sign-in with Microsoft 365 or Google has its registration in place
    // of the password.
    const char *signIn = oauthMail::read(m_dm.t_par).password() ? "pw" : "oauth_client_id";
    for (const char *column : {"smtp", "porta_smtp", "user_name", signIn, "mail_mitt", "nome_mitt"})
        complete = complete && filled(m_dm.t_par, QString::fromLatin1(column));
    m_dm.t_par.close();
    if (!complete)
        dialogs().warning(QStringLiteral("Per inviare una scadenza via mail è necessario \"Configurare invio mail\" dalla tendina Parametri!"));
    return complete;
}

bool DeadlineEditor::checkAddress(const Typed &t) const
{
    // Only the presence of '@' is checked; an empty field passes because the deadline then goes
    // without mail.
    if (t.address.isEmpty() || t.address.contains(QLatin1Char('@')))
        return true;
    dialogs().warning(QStringLiteral("La mail digitata risulta errata!"));
    return false;
}

bool DeadlineEditor::checkHoliday(const Typed &t) const
{
    // The holiday list is opened once and kept open for later checks.
    if (!m_dm.t_fes.isOpen())
        m_dm.open(m_dm.t_fes, sql::holidays());
    // Day and month are read by position from the dd/mm/yyyy text: "25/12/2025" gives 25 and 12,
    // and the year is ignored.
    const QVariantList dayMonth{qlonglong(t.dateText.left(2).toInt()), qlonglong(t.dateText.mid(3, 2).toInt())};
    if (!m_dm.t_fes.locate(QStringLiteral("giorno;mese"), dayMonth, false))
        return true;
    // A holiday is not refused: the user decides, and a "no" stops the action.
    return dialogs().question(QStringLiteral("Il giorno risulta essere festivo, confermare ugualmente?"));
}

bool DeadlineEditor::confirm(const Typed &t, const QString &withMail, const QString &plain) const
{
    // With an address, the question repeats it in full so that it can be checked before anything
    // is sent.
    if (!t.hasAddress())
        return dialogs().question(plain);
    return dialogs().question(QStringLiteral("La scadenza verrà inviata alla mail \"") + t.address
                              + QStringLiteral("\"\nVerificare attentamente tale indirizzo per assicurarsi che l'invio vada a buon fine...\n")
                              + withMail);
}

void DeadlineEditor::padTime()
{
    for (QLineEdit *f : {edt_ora, edt_min})
        if (f->text().size() == 1)
            f->setText(QLatin1Char('0') + f->text());
}

// Read after padTime, unlike Typed::timeText, so the statement always gets the padded fields.
QString DeadlineEditor::storedTime() const
{
    return edt_ora->text() + QLatin1Char('.') + edt_min->text();
}

void DeadlineEditor::insert()
{
    const Typed t = typed();
    if (t.missing()) {
        dialogs().warning(QStringLiteral("Dati mancanti!"));
        return;
    }
    if (!checkMoment(t))
        return;
    // Looks for another deadline at the same date and time in the list on the page; when one is
    // found, the list is left on it and shown before the warning.
    if (m_dm.t_sca.locate(QStringLiteral("data;ora"), {t.date, t.timeText()}, true)) {
        m_links.showGeneralRow();
        dialogs().warning(QStringLiteral("Scadenza già esistente in questa data/ora...inserimento non consentito!"));
        return;
    }
    if (!checkAddressee(t))
        return;
    // The moment again once confirmed: a minute that came while the question
    // was open has been scanned already, and its deadline would never ring.
    if ((t.hasAddress() && !checkSettings()) || !checkAddress(t) || !checkHoliday(t)
        || !confirm(t, QStringLiteral("Confermi INVIO/INSERIMENTO?"), QStringLiteral("Confermi INSERIMENTO?"))
        || !checkMoment(t))
        return;
    // Called just before the statement, after every check and question has passed.
    m_dm.sblocca(QStringLiteral("1"));
    padTime();
    try {
        // Each text goes through testo_sql and the date through data_sql, so quotes in the text
        // cannot break the statement.
        m_dm.run(QStringLiteral("INSERT INTO scadenze(scadenza,data,ora,pc,mail) VALUES('") + testo_sql(t.text)
                 + QStringLiteral("', ") + data_sql(t.dateText) + QStringLiteral(", '") + storedTime()
                 + QStringLiteral("', '") + testo_sql(lbl_pc_sca->text()) + QStringLiteral("', '")
                 + testo_sql(t.address) + QStringLiteral("')"));
    } catch (const std::exception &) {
        // On failure the fields keep what was typed, and the user can correct it and try again.
        dialogs().information(QStringLiteral("Inserimento non effettuabile...probabile duplicazione chiave!"));
        return;
    }
    m_links.rereadLists();
    // Puts the list on the first row with this text, which is normally the one just added.
    m_dm.t_sca.locate(QStringLiteral("scadenza"), {t.text}, true);
    m_links.showGeneralRow();
    m_links.repaintCalendar();
    clear();
}

void DeadlineEditor::modify()
{
    const Typed t = typed();
    if (t.missing()) {
        dialogs().warning(QStringLiteral("Selezionare prima la scadenza da modificare!"));
        return;
    }
    if (!checkMoment(t))
        return;
    // A change gets the same guard as an insert: a mail needs a workstation
    // to show that it was sent.
    if (!checkAddressee(t))
        return;
    if ((t.hasAddress() && !checkSettings()) || !checkAddress(t))
        return;
    fb::ResultSet &list = m_dm.t_sca;
    const fb::ResultSet::Bookmark mark = list.bookmark();
    // When the date and time are the row's own, the duplicate search is skipped, because it would
    // find the row being edited.
    const bool unchanged = !list.eof()
                           && sql::dateText(list.value(QStringLiteral("data")).toDate()) == t.dateText
                           && list.value(QStringLiteral("ora")).toString() == t.timeText();
    if (!unchanged && list.locate(QStringLiteral("data;ora"), {t.date, t.timeText()}, true)) {
        dialogs().warning(QStringLiteral("Scadenza già esistente in questa data/ora...modifica non consentita!"));
        // A failed check must not leave the list on the other deadline, so it goes back to the
        // edited row.
        list.gotoBookmark(mark);
        m_links.showGeneralRow();
        return;
    }
    if (!checkHoliday(t)
        || !confirm(t, QStringLiteral("Confermi INVIO/MODIFICA?"), QStringLiteral("Confermi MODIFICA?"))
        || !checkMoment(t))
        return;
    m_dm.sblocca(QStringLiteral("1"));
    padTime();
    const QString id = lbl_id_scadenza->text();
    try {
        // letto is set back to null so that the changed deadline counts as not seen again.
        m_dm.run(QStringLiteral("UPDATE scadenze SET scadenza='") + testo_sql(t.text) + QStringLiteral("', data=")
                 + data_sql(t.dateText) + QStringLiteral(", letto=null, ora='") + storedTime()
                 + QStringLiteral("', mail='") + testo_sql(t.address) + QStringLiteral("', pc='")
                 + testo_sql(lbl_pc_sca->text()) + QStringLiteral("' WHERE id=") + id);
    } catch (const std::exception &) {
        dialogs().information(QStringLiteral("Modifica non effettuabile...probabile duplicazione chiave!"));
        return;
    }
    m_links.rereadLists();
    // An UPDATE that matches no row raises no error, so a row deleted elsewhere is found out only
    // here, when its id is missing from the reread list.
    if (!list.locate(QStringLiteral("id"), {id.toLongLong()}, false))
        dialogs().warning(QStringLiteral("Scadenza eliminata da altro utente... operazione non consentita!!"));
    else
        list.locate(QStringLiteral("scadenza"), {t.text}, true);
    m_links.showGeneralRow();
    m_links.repaintCalendar();
    clear();
}

void DeadlineEditor::remove()
{
    // Needs only filled fields, not a selected id; the DELETE then uses whatever id the hidden
    // label holds.
    if (typed().missing()) {
        dialogs().warning(QStringLiteral("Selezionare prima la scadenza da eliminare!"));
        return;
    }
    if (!dialogs().question(QStringLiteral("Confermi ELIMINAZIONE?")))
        return;
    m_dm.sblocca(QStringLiteral("1"));
    m_dm.run(QStringLiteral("DELETE FROM scadenze WHERE id=") + lbl_id_scadenza->text());
    m_links.rereadLists();
    m_links.repaintCalendar();
    clear();
}

void DeadlineEditor::clear()
{
    lbl_id_scadenza->clear();
    edt_scad->clear();
    mke_data_scad->setText(QString());
    edt_ora->clear();
    edt_min->clear();
    // Index 0 is the blank entry, meaning every workstation, but only once the list has been
    // filled; an empty list gets -1.
    cmb_utente_scad->setCurrentIndex(cmb_utente_scad->count() > 0 ? 0 : -1);
    edt_mail_dest->setEditText(QString());
    lbl_pc_sca->setText(QStringLiteral("tutti"));
    bbt_mod->setEnabled(false);
    bbt_ins->setEnabled(true);
    // Emptying the fields also gives back any row that selectRow took.
    m_dm.sblocca(QStringLiteral("1"));
}

void DeadlineEditor::selectRow()
{
    const fb::ResultSet &list = m_dm.t_sca;
    if (list.rowCount() == 0 || list.eof())
        return;
    // Clearing first gives back the previously held row and empties the fields, so a refused lock
    // leaves nothing from the old row on screen.
    clear();
    const qlonglong id = list.value(QStringLiteral("id")).toLongLong();
    // An alarm of this workstation answered meanwhile takes the row back:
    // the fields then hold nothing the editor no longer holds.
    const auto takenBack = [editor = QPointer(this)] {
        if (editor)
            editor->clear();
    };
    // takenBack holds the editor through a QPointer, so the callback does nothing once the editor
    // is gone.
    if (!m_dm.blocca(sql::deadlineLock(), id, takenBack)) {
        dialogs().plain(QStringLiteral("Record bloccato da un altro utente!"));
        return;
    }
    const QString time = list.value(QStringLiteral("ora")).toString();
    lbl_id_scadenza->setText(QString::number(id));
    edt_scad->setText(list.value(QStringLiteral("scadenza")).toString());
    mke_data_scad->setText(sql::dateText(list.value(QStringLiteral("data")).toDate()));
    // The stored "hh.mm" is cut by position: "09.30" gives "09" and "30".
    edt_ora->setText(time.left(2));
    edt_min->setText(time.mid(3, 2));
    const QVariant pc = list.value(QStringLiteral("pc"));
    if (!pc.isNull()) {
        lbl_pc_sca->setText(pc.toString());
        // A workstation missing from the user list leaves the blank entry on show, while
        // lbl_pc_sca still keeps its key for the next save.
        if (m_dm.t_pc.isOpen() && m_dm.t_pc.locate(QStringLiteral("pc"), {pc}, true))
            cmb_utente_scad->setCurrentText(m_dm.t_pc.value(QStringLiteral("utente")).toString());
    }
    const QVariant mail = list.value(QStringLiteral("mail"));
    if (!mail.isNull())
        edt_mail_dest->setEditText(mail.toString());
    bbt_mod->setEnabled(true);
    bbt_ins->setEnabled(false);
}

void DeadlineEditor::chooseAddressee()
{
    // Starts from "tutti", so a blank choice or a name missing from the list makes the deadline go
    // to every workstation.
    lbl_pc_sca->setText(QStringLiteral("tutti"));
    const QString name = cmb_utente_scad->currentText();
    if (!name.isEmpty() && m_dm.t_pc.isOpen() && m_dm.t_pc.locate(QStringLiteral("utente"), {name}, true))
        lbl_pc_sca->setText(m_dm.t_pc.value(QStringLiteral("pc")).toString());
}

void DeadlineEditor::presetTime()
{
    const QTime t = velmora::now().time();
    // The "hh" and "mm" formats give two digits, already in the padded form that is stored.
    edt_ora->setText(t.toString(QStringLiteral("hh")));
    edt_min->setText(t.toString(QStringLiteral("mm")));
}

void DeadlineEditor::fillLists(const QStringList &users, const QVariant &addresses)
{
    // The chosen user is kept across the refill when that name is still in the list; otherwise the
    // blank entry stays current.
    const QString chosen = cmb_utente_scad->currentText();
    cmb_utente_scad->clear();
    cmb_utente_scad->addItem(QString());
    cmb_utente_scad->addItems(users);
    cmb_utente_scad->setCurrentText(chosen);
    // A null value leaves the address list untouched; otherwise one entry is added per line, with
    // CR, LF and CRLF endings all accepted.
    if (!addresses.isNull()) {
        const QString typedAddress = edt_mail_dest->currentText();
        edt_mail_dest->clear();
        edt_mail_dest->addItems(addresses.toString().split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
        edt_mail_dest->setEditText(typedAddress);
    }
}

void DeadlineEditor::leaveTimeField(QLineEdit *field, int highest, const QString &refusal)
{
    if (field->text().isEmpty())
        return;
    // Pads as padTime does, so that a field that was left shows the form in which it will be
    // stored.
    if (field->text().size() == 1)
        field->setText(QLatin1Char('0') + field->text());
    // A value above the limit is cleared and named in the message: for example, "25" for the hour,
    // whose limit is 23.
    if (field->text().toInt() > highest) {
        const QString text = field->text();
        field->clear();
        dialogs().information(text + refusal);
    }
}

bool DeadlineEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Keys that carry text are swallowed so that the combo cannot be driven by typing; arrow keys
    // carry none and still move through the list.
    if (watched == cmb_utente_scad && event->type() == QEvent::KeyPress
        && !static_cast<QKeyEvent *>(event)->text().isEmpty())
        return true;   // only the entries of the list can be chosen
    // Only a focus change that leftWithinWindow accepts triggers the check on the time fields.
    if (event->type() == QEvent::FocusOut && leftWithinWindow(static_cast<QFocusEvent *>(event))) {
        if (watched == edt_ora)
            guarded([this] { leaveTimeField(edt_ora, 23, QStringLiteral(" non è un ora valida!")); });
        else if (watched == edt_min)
            guarded([this] { leaveTimeField(edt_min, 59, QStringLiteral(" non sono minuti validi!")); });
    }
    // The event is always passed on afterwards, so the fields still lose focus in the normal way.
    return QGroupBox::eventFilter(watched, event);
}

} // namespace velmora
