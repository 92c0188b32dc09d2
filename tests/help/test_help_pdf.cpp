// Help.pdf as the build made it: a picture for every one the guide names,
// taken from the real windows; a table of contents whose entries lead into
// the file; and a build that stops when a picture cannot be made.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a poppler tool prints for the file; empty when it fails.
QString poppler(const QString &tool, const QStringList &arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Run {
    int code;
    QString errors;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("did not end")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QString guide()
{
    QFile file(QStringLiteral(HELP_SOURCE));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestHelpPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every picture the guide names is in the file, as large as the window it shows.
    void pictures()
    {
        const qsizetype named = guide().count(QStringLiteral("]("));
        QVERIFY(named >= 9);
        const QStringList images = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral(HELP_PDF)})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       .mid(2);
        QCOMPARE(images.size(), named);
        for (const QString &line : images) {
            const QStringList cells = line.simplified().split(QLatin1Char(' '));
            QVERIFY2(cells.value(3).toInt() >= 300 && cells.value(4).toInt() >= 150, qPrintable(line));
        }
    }

    // The contents list each chapter, and each entry leads to a page of the file.
    void contents()
    {
        static const QRegularExpression chapter(QStringLiteral("^## (.+)$"), QRegularExpression::MultilineOption);
        QStringList chapters;
        for (auto m = chapter.globalMatch(guide()); m.hasNext();)
            chapters << m.next().captured(1).trimmed();
        const QString text = poppler(QStringLiteral("pdftotext"), {QStringLiteral(HELP_PDF), QStringLiteral("-")});
        const qsizetype contents = text.indexOf(QStringLiteral("Indice\n"));
        QVERIFY(contents >= 0);
        qsizetype at = contents;
        for (const QString &c : chapters) {
            at = text.indexOf(c, at);
            QVERIFY2(at > 0, qPrintable(c));
        }
        QFile pdf(QStringLiteral(HELP_PDF));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        static const QRegularExpression destination(QStringLiteral("/Dest \\[(\\d+) 0 R /XYZ"));
        static const QRegularExpression pageObject(QStringLiteral("(\\d+) 0 obj\\n<<\\n/Type /Page\\n"));
        QStringList pages;
        for (auto m = pageObject.globalMatch(QString::fromLatin1(bytes)); m.hasNext();)
            pages << m.next().captured(1);
        int links = 0;
        for (auto m = destination.globalMatch(QString::fromLatin1(bytes)); m.hasNext(); ++links)
            QVERIFY(pages.contains(m.next().captured(1)));
        QCOMPARE(links, chapters.size());
        // poppler reads the file whole, the update included.
        QVERIFY(poppler(QStringLiteral("pdfinfo"), {QStringLiteral(HELP_PDF)}).contains(QStringLiteral("Pages:")));
    }

    // A picture the guide names that is not there: no guide at all.
    void missingPictureFails()
    {
        QTemporaryDir dir;
        QFile source(dir.filePath(QStringLiteral("guida.md")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("# Guida\n\n## 1. Pagina\n\n![La pagina](mancante.png)\n");
        source.close();
        const QString out = dir.filePath(QStringLiteral("Help.pdf"));
        const Run r = run(QStringLiteral(HELP_PDF_TOOL), {source.fileName(), dir.filePath(QStringLiteral("immagini")), out});
        QVERIFY(r.code != 0);
        QVERIFY2(r.errors.contains(QStringLiteral("mancante.png")), qPrintable(r.errors));
        QVERIFY(!QFile::exists(out));
    }

    // The pictures cannot be written: the step that takes them fails.
    void picturesNotWritten()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("un-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Run r = run(QStringLiteral(HELP_SHOTS_TOOL), {file.fileName() + QStringLiteral("/immagini")});
        QVERIFY(r.code > 0);
        QVERIFY2(r.errors.contains(QStringLiteral("velmora_helpshots")), qPrintable(r.errors));
    }
};

QTEST_GUILESS_MAIN(TestHelpPdf)
#include "test_help_pdf.moc"
