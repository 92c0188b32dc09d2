// The search box over the general list.
#include "PageFixture.h"

using namespace velmora;
using namespace velmora::test;

// Each test slot starts from init's fresh database, clock and workstation, with the general list
// already shown. The slots work through the SearchPanel fields and read back what the
// workstation's t_sca holds.
class TestSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<SettableClock> m_clock;
    std::unique_ptr<Workstation> m_w;

    // The deadline texts in the order the list holds them after the last search or clear. Every
    // comparison below goes through it.
    QStringList found() const { return texts(m_w->dm->t_sca); }

private Q_SLOTS:
    void init()
    {
        // The clock is made first and reset last, so it stands for the whole life of the
        // workstation.
        m_clock = std::make_unique<SettableClock>(standingNow());
        m_db = std::make_unique<TempDatabase>();
        m_db->exec({
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('03/24/2024', '08.59', 'consiglio di classe', 'tutti', '')"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('03/25/2024', '09.00', 'Collegio dell''anno', '10.0.0.1', 'preside@scuola.example')"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('03/25/2024', '11.30', 'Scrutinio', 'tutti', NULL)"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('03/26/2024', '07.15', 'CONSIGLIO d''istituto', 'tutti', 'dsga@scuola.example')"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, mail) VALUES ('03/25/2024', '08.00', 'Consiglio altrui', '10.0.0.2', '')"),
        });
        m_w = std::make_unique<Workstation>(*m_db, thisPc);
        ScriptedDialogs d;
        // Showing the workstation asks one question, and this scripted answer is consumed there.
        d.no();   // the past deadlines stay unseen
        m_w->show();
        // Fails if the scripted answer was not used.
        VERIFY_DIALOGS_DONE(d);
    }
    void cleanup()
    {
        // The workstation goes before the database it reads from.
        m_w.reset();
        m_db.reset();
        m_clock.reset();
    }

    void search_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("dateOp");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("timeOp");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QStringList>("rows");

        const QStringList all{QStringLiteral("consiglio di classe"), QStringLiteral("Collegio dell'anno"),
                              QStringLiteral("Scrutinio"), QStringLiteral("CONSIGLIO d'istituto")};
        // Four rows, not five: the pc filter drops 'Consiglio altrui'. They are ordered by data,
        // then ora: 03/24, 03/25 09.00, 03/25 11.30, 03/26.
        QTest::newRow("all empty") << "" << "=" << "" << "=" << "" << "" << all;
        // The word is lowered and compared with lower(scadenza), so the capitals still match both
        // spellings.
        QTest::newRow("word in capitals") << "CONSIGLIO" << "=" << "" << "=" << "" << ""
                                          << QStringList{QStringLiteral("consiglio di classe"), QStringLiteral("CONSIGLIO d'istituto")};
        QTest::newRow("word with apostrophe") << "dell'anno" << "=" << "" << "=" << "" << ""
                                              << QStringList{QStringLiteral("Collegio dell'anno")};
        // The date is typed day first as 25/03/2024 and becomes '03/25/2024' in the statement.
        QTest::newRow("date =") << "" << "=" << "25/03/2024" << "=" << "" << ""
                                << QStringList{QStringLiteral("Collegio dell'anno"), QStringLiteral("Scrutinio")};
        QTest::newRow("date >") << "" << ">" << "25/03/2024" << "=" << "" << "" << QStringList{QStringLiteral("CONSIGLIO d'istituto")};
        QTest::newRow("date <") << "" << "<" << "25/03/2024" << "=" << "" << "" << QStringList{QStringLiteral("consiglio di classe")};
        // The comparison is strict. '08.59' and '07.15' pass, but '09.00' itself does not.
        QTest::newRow("time <") << "" << "=" << "" << "<" << "09.00" << ""
                                << QStringList{QStringLiteral("consiglio di classe"), QStringLiteral("CONSIGLIO d'istituto")};
        QTest::newRow("time =") << "" << "=" << "" << "=" << "11.30" << "" << QStringList{QStringLiteral("Scrutinio")};
        // "S" becomes mail LIKE '%@%', so the empty string and NULL both stay out.
        QTest::newRow("mail S") << "" << "=" << "" << "=" << "" << "S"
                                << QStringList{QStringLiteral("Collegio dell'anno"), QStringLiteral("CONSIGLIO d'istituto")};
        // 'consiglio di classe' is on 03/24, which is not after 24/03, so only the 03/26 row is
        // left.
        QTest::newRow("word and date") << "consiglio" << ">" << "24/03/2024" << "=" << "" << ""
                                       << QStringList{QStringLiteral("CONSIGLIO d'istituto")};
        // The word goes into LIKE as typed, so '_' matches any single character. 'c_ns' catches
        // "cons" in both consiglio rows and nothing else.
        QTest::newRow("wildcard in the word") << "c_ns" << "=" << "" << "=" << "" << ""
                                              << QStringList{QStringLiteral("consiglio di classe"), QStringLiteral("CONSIGLIO d'istituto")};
    }

    void search()
    {
        QFETCH(QString, word);
        QFETCH(QString, dateOp);
        QFETCH(QString, date);
        QFETCH(QString, timeOp);
        QFETCH(QString, time);
        QFETCH(QString, mail);
        QFETCH(QStringList, rows);
        SearchPanel &s = *m_w->page->search;
        s.edt_cscad->setText(word);
        s.cmb_cdata->setCurrentText(dateOp);
        s.mke_cdata->setText(date);
        s.cmb_cora->setCurrentText(timeOp);
        s.edt_cora->setText(time);
        s.cmb_mail->setCurrentText(mail);
        // The spy is made after init, so it only records the count this search emits.
        QSignalSpy counts(m_w->page.get(), &DeadlinePage::countShown);
        Workstation::click(s.bbt_cerca_scad);
        QCOMPARE(found(), rows);
        // The grid's model must agree with the result set row for row.
        QCOMPARE(m_w->page->dbg_scad->model()->rowCount(), rows.size());
        QVERIFY(!counts.isEmpty());
        QCOMPARE(counts.last().at(0).toString(), QStringLiteral("Tot. Scadenze: ") + QString::number(rows.size()));
    }

    void statementLines()
    {
        SearchPanel &s = *m_w->page->search;
        s.edt_cscad->setText(QStringLiteral("Dell'ANNO"));
        s.cmb_cdata->setCurrentText(QStringLiteral(">"));
        s.mke_cdata->setText(QStringLiteral("25/03/2024"));
        s.cmb_cora->setCurrentText(QStringLiteral("<"));
        s.edt_cora->setText(QStringLiteral("09.00"));
        s.cmb_mail->setCurrentText(QStringLiteral("S"));
        // The whole statement is checked. "Dell'ANNO" is lowered and its quote doubled, and
        // 25/03/2024 turns into '03/25/2024'. letto is computed for 'tutti' rows: 'S' only when
        // scadenze_viste has a row for this pc or 'tutti', otherwise NULL. Rows of a single pc
        // keep their own letto.
        QCOMPARE(s.statement(), QStringLiteral("select data, ora, scadenza, mail, IIF(pc='tutti', IIF(EXISTS(select 1 "
                                               "from scadenze_viste v where v.id_scadenza=scadenze.id and v.pc || '' in "
                                               "('10.0.0.1', 'tutti')), 'S', NULL), letto) AS letto, pc, id \n"
                                               "FROM scadenze WHERE (pc='tutti' OR pc='10.0.0.1') \n"
                                               "AND lower(scadenza) LIKE ('%dell''anno%') \n"
                                               "AND data>'03/25/2024' \n"
                                               "AND ora<'09.00' \n"
                                               "AND mail LIKE ('%@%') \n"
                                               "ORDER BY data,ora"));
    }

    void clearShowsEverything()
    {
        SearchPanel &s = *m_w->page->search;
        s.edt_cscad->setText(QStringLiteral("scrutinio"));
        s.cmb_cdata->setCurrentText(QStringLiteral(">"));
        // The '>' operator is set while the date field is empty. The search still finds one row,
        // so an empty date adds no condition.
        Workstation::click(s.bbt_cerca_scad);
        QCOMPARE(found().size(), 1);
        // The spy starts after the search, so its last entry comes from the clear.
        QSignalSpy counts(m_w->page.get(), &DeadlinePage::countShown);
        Workstation::click(s.bbt_pul);
        QCOMPARE(found().size(), 4);
        QVERIFY(s.edt_cscad->text().isEmpty());
        // Cleared fields go back to their input-mask placeholders, not to empty text.
        QCOMPARE(s.mke_cdata->text(), QStringLiteral("  /  /    "));
        QCOMPARE(s.edt_cora->text(), QStringLiteral("  .  "));
        QCOMPARE(s.cmb_cdata->currentText(), QStringLiteral(">"));   // operators keep their choice
        QCOMPARE(counts.last().at(0).toString(), QStringLiteral("Tot. Scadenze: 4"));
    }

    void mailMarkOnRowsWithAddress()
    {
        // This relies on init's unfiltered list, whose rows line up with found().
        const QAbstractItemModel *m = m_w->page->dbg_scad->model();
        QStringList marked;
        for (int r = 0; r < m->rowCount(); ++r)
            if (!m->headerData(r, Qt::Vertical, Qt::DecorationRole).value<QPixmap>().isNull())
                marked << found().at(r);
        // Only rows with an address get the header pixmap. The NULL and '' mails get none.
        QCOMPARE(marked, (QStringList{QStringLiteral("Collegio dell'anno"), QStringLiteral("CONSIGLIO d'istituto")}));
    }

    // A search keeps its rows for the duplicate check; an insert drops it.
    void insertDropsTheSearch()
    {
        SearchPanel &s = *m_w->page->search;
        s.edt_cscad->setText(QStringLiteral("scrutinio"));
        Workstation::click(s.bbt_cerca_scad);
        // A new deadline outside the searched word. With the search still applied it would not be
        // listed.
        m_w->fill(QStringLiteral("Nuova"), QStringLiteral("11/12/2026"), QStringLiteral("09"), QStringLiteral("00"));
        ScriptedDialogs d;
        d.yes();
        Workstation::click(m_w->editor().bbt_ins);
        VERIFY_DIALOGS_DONE(d);
        // Five rows means the word filter no longer applies, even though the field still shows it
        // (below).
        QCOMPARE(found().size(), 5);
        QCOMPARE(s.edt_cscad->text(), QStringLiteral("scrutinio"));
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
