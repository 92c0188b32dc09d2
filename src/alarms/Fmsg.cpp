/*
 * The alarm window. Static factories create self-deleting windows, fill them with one deadline or
 * with the list of past unseen ones, play the sound and place them on screen. Each action runs
 * under a Busy guard and writes through store, or directly for the past list. It then logs the
 * answer against m_logKeys, reads t_sca, t_sca_gg and t_sca_timer again, emits listsReloaded and
 * closes. Every action works on held(), which is rebuilt from hidden labels and m_storedText. A
 * close asked while an action runs is put off until the last Busy ends.
 */
#include "alarms/Fmsg.h"

#include "alarms/AlarmStatements.h"
#include "alarms/MailQueue.h"
#include "alarms/SnoozePanel.h"
#include "alarms/Sounds.h"
#include "db/Fdm.h"
#include "db/LockHolder.h"
#include "db/Statements.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Sound.h"
#include "widgets/MailMark.h"
#include "widgets/RunningText.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

// Refusal text of markSeen and markPastSeen. deletedMeanwhile is shown by markSeen and snooze when
// their row went.
const QString lockedRow = QStringLiteral("Probabile record bloccato da altro utente!");
const QString deletedMeanwhile = QStringLiteral("Scadenza eliminata da altro utente... operazione non consentita!!");
const QString changedMeanwhile =
    QStringLiteral("Scadenza modificata da altro utente mentre l'avviso era aperto... operazione non effettuata!");
// Appended to every refusal, because a refusal returns before the window closes.
const QString keptOpen = QStringLiteral("L'avviso resta aperto: riprovare quando la scadenza sarà libera.");
// Windows that come together stand this many pixels apart.
constexpr int cascadeStep = 24;
// After ten windows the offsets start again from the centre.
constexpr int cascadeLength = 10;

QLabel *label(const QString &name, const QString &caption, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Labels never shown, holding the id, the pc and the snooze counts read by the actions.
QLabel *hiddenLabel(const QString &name, QWidget *parent)
{
    QLabel *l = label(name, {}, parent);
    l->hide();
    return l;
}

// Read-only text boxes with a light blue base.
QPlainTextEdit *memo(const QString &name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    QPalette p = m->palette();
    p.setColor(QPalette::Base, QColor(0xE1, 0xF0, 0xFF));
    m->setPalette(p);
    return m;
}

QAction *entry(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

} // namespace

// A counter rather than a flag, so actions that run inside one another keep the window until the
// outermost one ends.
class Tfrm_msg::Busy {
public:
    explicit Busy(Tfrm_msg &window) : m_window(window), m_boxes(&window) { ++m_window.m_busy; }
    ~Busy()
    {
        // std::exchange clears the request, so the close that follows is not asked again. The
        // close runs when m_busy is back to zero; closeEvent then passes it through.
        if (--m_window.m_busy == 0 && std::exchange(m_window.m_closeAsked, false))
            m_window.close();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    Tfrm_msg &m_window;
    BoxOwner m_boxes;
};

// A tool window kept on top, with a title but, through CustomizeWindowHint, no title-bar buttons.
Tfrm_msg::Tfrm_msg(Tdm &dm, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_dm(dm), m_mailLines(MailQueue::retryNote())
{
    setObjectName(QStringLiteral("frm_msg"));
    setWindowTitle(QStringLiteral("VELMORA"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xB0, 0xD8, 0xFF));
    setPalette(p);
    setAutoFillBackground(true);

    RunningText1 = new RunningText(this);
    RunningText1->setObjectName(QStringLiteral("RunningText1"));
    RunningText1->setText(QStringLiteral("S C A D E N Z A"));
    QFont runningFont = RunningText1->font();
    runningFont.setBold(true);
    RunningText1->setFont(runningFont);
    QPalette blue = RunningText1->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    RunningText1->setPalette(blue);

    lbl_ldata = label(QStringLiteral("lbl_ldata"), QStringLiteral("DATA:"), this);
    lbl_lora = label(QStringLiteral("lbl_lora"), QStringLiteral("ORA:"), this);
    lbl_data_msg = label(QStringLiteral("lbl_data_msg"), {}, this, true);
    lbl_ora_msg = label(QStringLiteral("lbl_ora_msg"), {}, this, true);
    lbl_sca_old = label(QStringLiteral("lbl_sca_old"), QStringLiteral("Scadenze pregresse non visionate"), this, true);
    lbl_sca_old->hide();

    img_mail = label(QStringLiteral("img_mail"), {}, this);
    const QPixmap envelope = mailMark();
    // The envelope is shown at twice its size.
    img_mail->setPixmap(envelope.scaled(envelope.size() * 2));
    img_mail->setToolTip(QStringLiteral("Messaggio inviato a mezzo mail"));
    img_mail->hide();

    sbt_menu = new QToolButton(this);
    sbt_menu->setObjectName(QStringLiteral("sbt_menu"));
    sbt_menu->setText(QStringLiteral("Menu"));
    // A right-click emits customContextMenuRequested, which is also connected to showMenu.
    sbt_menu->setContextMenuPolicy(Qt::CustomContextMenu);

    pnl_riproponi = new SnoozePanel(this);

    memo_scad_msg = memo(QStringLiteral("memo_scad_msg"), this);
    memo_scad_msg->setAccessibleName(QStringLiteral("Scadenza"));
    memo_scad_msg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_scad_msg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    pnl_letti = new QFrame(this);
    pnl_letti->setObjectName(QStringLiteral("pnl_letti"));
    sbt_lettii = new QToolButton(pnl_letti);
    sbt_lettii->setObjectName(QStringLiteral("sbt_lettii"));
    sbt_lettii->setText(QStringLiteral("OK"));
    auto *strip = new QHBoxLayout(pnl_letti);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addStretch();
    strip->addWidget(sbt_lettii);
    strip->addStretch();
    // Shown only by fillPast.
    pnl_letti->hide();

    memo_errore = memo(QStringLiteral("memo_errore"), this);
    memo_errore->setAccessibleName(QStringLiteral("Invio della mail"));
    memo_errore->setFixedHeight(48);
    // Fixed at 48 px; showMailOutcome fills it and makes it visible.
    memo_errore->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    lbl_id_msg = hiddenLabel(QStringLiteral("lbl_id_msg"), this);
    lbl_pc_msg = hiddenLabel(QStringLiteral("lbl_pc_msg"), this);
    lbl_giorni = hiddenLabel(QStringLiteral("lbl_giorni"), this);
    lbl_minuti = hiddenLabel(QStringLiteral("lbl_minuti"), this);
    lbl_ore = hiddenLabel(QStringLiteral("lbl_ore"), this);

    buildMenu();
    layOut();
    setFixedSize(360, 420);
    keepBoxesOff(*this);

    connect(sbt_menu, &QToolButton::clicked, this, guardedSlot(this, &Tfrm_msg::showMenu));
    connect(sbt_menu, &QToolButton::customContextMenuRequested, this, guardedSlot(this, &Tfrm_msg::showMenu));
    connect(pnl_riproponi->SpeedButton1, &QToolButton::clicked, this, guardedSlot(this, &Tfrm_msg::snooze));
    connect(sbt_lettii, &QToolButton::clicked, this, guardedSlot(this, &Tfrm_msg::markPastSeen));
}

void Tfrm_msg::buildMenu()
{
    pop_menu = new QMenu(this);
    pop_menu->setObjectName(QStringLiteral("pop_menu"));
    Ignoramessaggio1 = entry(pop_menu, QStringLiteral("Ignoramessaggio1"), QStringLiteral("Ignora messaggio"));
    pop_menu->addSeparator();
    v_letto = entry(pop_menu, QStringLiteral("v_letto"), QStringLiteral("Imposta come \"visionato\" senza eliminarlo"));
    Eliminamessaggio1 = entry(pop_menu, QStringLiteral("Eliminamessaggio1"), QStringLiteral("Elimina messaggio"));
    pop_menu->addSeparator();
    Riproponidomani1 = entry(pop_menu, QStringLiteral("Riproponidomani1"), QStringLiteral("Riproponi fra..."));

    // Ignore writes nothing: it logs the answer and closes.
    connect(Ignoramessaggio1, &QAction::triggered, this, [this] {
        guarded([this] {
            logAnswer(AlarmLog::ignored());
            close();
        });
    });
    connect(v_letto, &QAction::triggered, this, guardedSlot(this, &Tfrm_msg::markSeen));
    connect(Eliminamessaggio1, &QAction::triggered, this, guardedSlot(this, &Tfrm_msg::remove));
    // This only shows the snooze panel. The snooze itself runs from the panel's SpeedButton1.
    connect(Riproponidomani1, &QAction::triggered, this, [this] { guarded([this] { pnl_riproponi->show(); }); });
}

void Tfrm_msg::layOut()
{
    auto *dateColumn = new QVBoxLayout;
    dateColumn->addWidget(lbl_ldata);
    dateColumn->addWidget(lbl_data_msg);
    auto *timeColumn = new QVBoxLayout;
    timeColumn->addWidget(lbl_lora);
    timeColumn->addWidget(lbl_ora_msg);
    auto *moment = new QHBoxLayout;
    moment->addLayout(dateColumn);
    moment->addSpacing(24);
    moment->addLayout(timeColumn);
    moment->addWidget(lbl_sca_old);
    moment->addStretch();
    moment->addWidget(img_mail);
    moment->addWidget(sbt_menu);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 8);
    column->addWidget(RunningText1);
    column->addLayout(moment);
    column->addWidget(pnl_riproponi);
    column->addWidget(memo_scad_msg, 1);
    column->addWidget(pnl_letti);
    column->addWidget(memo_errore);
}

Tfrm_msg *Tfrm_msg::announcement(Tdm &dm)
{
    // Owned by itself: WA_DeleteOnClose destroys it when it closes.
    auto *w = new Tfrm_msg(dm);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

Tfrm_msg *Tfrm_msg::openDeadline(Tdm &dm, const AlarmDeadline &d, bool mailMarker)
{
    // A list of one, so first() is that window.
    return openDeadlines(dm, {{d, mailMarker}}).first();
}

QList<Tfrm_msg *> Tfrm_msg::openDeadlines(Tdm &dm, const QList<DueAlarm> &due)
{
    QList<Tfrm_msg *> windows;
    for (const DueAlarm &alarm : due) {
        Tfrm_msg *w = announcement(dm);
        w->fillDeadline(alarm.deadline, alarm.mailMarker);
        windows << w;
    }
    // All windows are filled before the sound plays, and none is moved or shown before it.
    sound().play(alarmSound());
    for (int place = 0; place < windows.size(); ++place)
        windows[place]->comeOnScreen(place);
    return windows;
}

Tfrm_msg *Tfrm_msg::openPast(Tdm &dm, const fb::ResultSet &rows)
{
    Tfrm_msg *w = announcement(dm);
    w->fillPast(rows);
    w->appear();
    return w;
}

AlarmDeadline Tfrm_msg::held() const
{
    // The text comes from m_storedText, not from the memo, so the WHERE clauses compare the stored
    // text.
    return {lbl_id_msg->text(), lbl_data_msg->text(), lbl_ora_msg->text(), m_storedText, lbl_pc_msg->text()};
}

void Tfrm_msg::fillDeadline(const AlarmDeadline &d, bool mailMarker)
{
    lbl_id_msg->setText(d.id);
    lbl_data_msg->setText(d.date);
    lbl_ora_msg->setText(d.time);
    memo_scad_msg->setPlainText(d.text);
    m_storedText = d.text;
    lbl_pc_msg->setText(d.pc);
    memo_errore->hide();
    // The mail field stays hidden until showMailOutcome.
    img_mail->setVisible(mailMarker);
}

void Tfrm_msg::fillPast(const fb::ResultSet &rows)
{
    lbl_sca_old->show();
    // In past mode the date, time and menu are hidden. Only the OK button of pnl_letti acts,
    // running markPastSeen.
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_ldata, lbl_lora, lbl_data_msg, lbl_ora_msg, sbt_menu})
        w->hide();
    memo_scad_msg->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_scad_msg->clear();
    // The column positions are looked up once, by name.
    const int data = rows.columnIndex(QStringLiteral("data"));
    const int ora = rows.columnIndex(QStringLiteral("ora"));
    const int scadenza = rows.columnIndex(QStringLiteral("scadenza"));
    for (int r = 0; r < rows.rowCount(); ++r)
        memo_scad_msg->appendPlainText(QStringLiteral("- ") + rows.value(r, scadenza).toString()
                                       + QStringLiteral("  DATA: ") + sql::dateText(rows.value(r, data).toDate())
                                       + QStringLiteral("  ORA: ") + rows.value(r, ora).toString());
    pnl_letti->show();
}

void Tfrm_msg::appear()
{
    sound().play(alarmSound());
    comeOnScreen(0);
}

void Tfrm_msg::comeOnScreen(int place)
{
    // Ten steps, then from the centre again: every window stays on screen.
    const int step = (place % cascadeLength) * cascadeStep;
    // An open snooze panel is closed each time the window comes on screen.
    pnl_riproponi->hide();
    // The centre of the available screen area minus the window's own centre gives the top-left
    // that centres it; the step moves it down and right.
    move(screen()->availableGeometry().center() - rect().center() + QPoint(step, step));
    show();
}

void Tfrm_msg::showMailOutcome(const MailOutcome &outcome)
{
    m_mailLines.set(outcome);
    memo_errore->setPlainText(m_mailLines.text());
    memo_errore->show();
}

void Tfrm_msg::showMenu()
{
    // The menu opens at the centre of its button.
    pop_menu->popup(sbt_menu->mapToGlobal(sbt_menu->rect().center()));
}

void Tfrm_msg::markSeen()
{
    const Busy busy(*this);
    // markSeen reloads the general list with the address first, and names the row gone through
    // deletedMeanwhile.
    store(lockedRow, alarm::markSeen(m_dm, held()), alarm::generalListMailFirst(m_dm), deletedMeanwhile,
          AlarmLog::seen());
}

void Tfrm_msg::remove()
{
    const Busy busy(*this);
    // A No returns at once, and the window stays open with nothing logged.
    if (!dialogs().question(QStringLiteral("Eliminare Scadenza?")))
        return;
    // A deadline gone already: what was asked is done.
    store(QStringLiteral("Scadenza già eliminata o bloccata da un altro utente!"), {alarm::remove(held())},
          sql::generalList(m_dm), {}, AlarmLog::deleted());
}

void Tfrm_msg::snooze()
{
    const Busy busy(*this);
    const QString count = pnl_riproponi->cmb_ggmin->currentText();
    // A count that isSnoozeCount rejects leaves the window open.
    if (!isSnoozeCount(count)) {
        dialogs().information(QStringLiteral("Digitare i giorni o i minuti!"));
        return;
    }
    // Only the checked unit gets the count. For 3 with rdb_ore checked, the labels read 0, 3 and
    // 0.
    lbl_giorni->setText(pnl_riproponi->rdb_gg->isChecked() ? count : QStringLiteral("0"));
    lbl_ore->setText(pnl_riproponi->rdb_ore->isChecked() ? count : QStringLiteral("0"));
    lbl_minuti->setText(pnl_riproponi->rdb_min->isChecked() ? count : QStringLiteral("0"));

    const AlarmDeadline d = held();
    const SnoozeCounts counts{lbl_giorni->text().toInt(), lbl_ore->text().toInt(), lbl_minuti->text().toInt()};
    // The new moment comes from the held date and time, the counts and the time of day now.
    const Moment later = snoozed({d.date, d.time}, counts, velmora::now().time());
    store(QStringLiteral("Probabile record bloccato da altro utente!!"), {alarm::snooze(d, later)},
          sql::generalList(m_dm), deletedMeanwhile, AlarmLog::snoozedTo(later.date, later.time));
}

void Tfrm_msg::store(const QString &refused, const QStringList &statements, const QString &generalList,
                     const QString &whenGone, const QString &answer)
{
    // The row held in this workstation's own editor is let go: the alarm
    // comes first, and the editor empties its fields.
    if (m_dm.holds(sql::deadlineLock(), held().id.toLongLong()))
        m_dm.takeBack();
    bool written = false;
    try {
        // True when the statements reached the row. A row changed or gone leaves it false.
        written = m_dm.runIfFound(statements);
    } catch (const std::exception &e) {
        // A thrown refusal returns before the scope guard exists: the window stays open and
        // m_logKeys keeps its keys.
        dialogs().error(refusal(refused, e));
        return;
    }
    // From here the window closes on every path. Since store runs under Busy, that close comes
    // when the action ends.
    const auto closeAfter = qScopeGuard([this] { close(); });
    if (written)
        logAnswer(answer);
    // The lists are read again whether or not anything was written.
    reloadLists(generalList);
    // A deletion of a row gone already did what was asked; any other
    // answer that wrote nothing leaves the window closed without one.
    if (!written && tellWhatBecameOfIt(whenGone) && whenGone.isEmpty())
        logAnswer(answer);
}

void Tfrm_msg::logAnswer(const QString &answer)
{
    // m_logKeys is emptied, so the answer is logged once and closeEvent finds nothing left to log
    // as unanswered.
    m_dm.alarmLog.answered(std::exchange(m_logKeys, {}), answer);
}

QString Tfrm_msg::refusal(const QString &words, const std::exception &e)
{
    QStringList lines{words};
    // Only an fb::Error reporting a lock conflict adds a line about the holder.
    const auto *conflict = dynamic_cast<const fb::Error *>(&e);
    if (conflict && conflict->lockConflict()) {
        // With no holder found, no line is added. An empty user names the PC alone.
        if (const std::optional<LockHolder> holder = lockHolder::of(m_dm, *conflict))
            lines << (holder->user.isEmpty()
                          ? QStringLiteral("La scadenza è aperta in modifica sul PC ") + holder->pc + QLatin1Char('.')
                          : QStringLiteral("La scadenza è aperta in modifica da ") + holder->user
                                + QStringLiteral(" (PC ") + holder->pc + QStringLiteral(")."));
    }
    lines << keptOpen;
    return lines.join(QLatin1Char('\n'));
}

bool Tfrm_msg::tellWhatBecameOfIt(const QString &whenGone)
{
    fb::ResultSet row;
    m_dm.open(row, alarm::current(held()));
    // No row means it was deleted. The warning appears only when whenGone has words.
    if (row.rowCount() == 0) {
        if (!whenGone.isEmpty())
            dialogs().warning(whenGone);
        return true;
    }
    // The row exists but differs from the held copy: its present text, date and time are shown,
    // and false is returned.
    dialogs().warning(changedMeanwhile + QStringLiteral("\nOra risulta: \"")
                      + row.value(0, row.columnIndex(QStringLiteral("scadenza"))).toString() + QStringLiteral("\" del ")
                      + sql::dateText(row.value(0, row.columnIndex(QStringLiteral("data"))).toDate())
                      + QStringLiteral(" alle ore ") + row.value(0, row.columnIndex(QStringLiteral("ora"))).toString()
                      + QLatin1Char('.'));
    return false;
}

void Tfrm_msg::markPastSeen()
{
    const Busy busy(*this);
    // A No logs the answer as ignored and closes without writing.
    if (!dialogs().question(QStringLiteral("Impostare scadenze come già lette?\n"
                                           "P.S. se non vengono impostate come già lette questo messaggio si presenterà ad ogni ingresso al programma."))) {
        logAnswer(AlarmLog::ignored());
        close();
        return;
    }
    // Here the workstation's hold is always given back, unlike store, which gives it back only for
    // this deadline's id.
    m_dm.takeBack();
    try {
        // sql::markPastSeen is built from the moment now.
        m_dm.run(sql::markPastSeen(m_dm, velmora::now()));
    } catch (const std::exception &e) {
        dialogs().error(refusal(lockedRow, e));
        return;
    }
    const auto closeAfter = qScopeGuard([this] { close(); });
    logAnswer(AlarmLog::seen());
    // Where others had marked them already, only this workstation's own
    // marks changed, which the change counter does not follow: the lists
    // are read here.
    reloadLists(sql::generalList(m_dm));
}

void Tfrm_msg::reloadLists(const QString &generalList)
{
    m_dm.open(m_dm.t_sca, generalList);
    m_dm.open(m_dm.t_sca_gg, sql::dayList(m_dm, velmora::now().date()));
    m_dm.reopen(m_dm.t_sca_timer);
    Q_EMIT listsReloaded();
}

void Tfrm_msg::closeEvent(QCloseEvent *event)
{
    // The close is refused and remembered. Busy's destructor asks for it again.
    if (m_busy > 0) {
        m_closeAsked = true;
        event->ignore();
        return;
    }
    // Keys still pending mean no answer was logged, so the close itself is logged.
    if (!m_logKeys.isEmpty())
        logAnswer(AlarmLog::closedUnanswered());
    QWidget::closeEvent(event);
}

void Tfrm_msg::mousePressEvent(QMouseEvent *event)
{
    guarded([&] {
        // Only the left button on the window's own surface starts a drag; presses on child widgets
        // give no grip.
        const bool onSurface = event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
        // The grip is the pointer's offset from the window's top-left, kept while dragging.
        m_grip = onSurface ? std::optional(event->globalPosition().toPoint() - pos()) : std::nullopt;
    });
}

void Tfrm_msg::mouseMoveEvent(QMouseEvent *event)
{
    guarded([&] {
        // The move follows the pointer only while the left button is still down.
        if (m_grip && (event->buttons() & Qt::LeftButton))
            move(event->globalPosition().toPoint() - *m_grip);
    });
}

void Tfrm_msg::mouseReleaseEvent(QMouseEvent *)
{
    // Releasing any button ends the drag.
    guarded([&] { m_grip.reset(); });
}

} // namespace velmora
