// Turns the user guide, written in Markdown, into the A4 PDF that "Aiuto"
// opens: a table of contents whose entries lead to their chapters, the
// pictures of the pages the guide speaks of, and page numbers at the foot.
//   velmora_helppdf <guide.md> <pictures folder> <Help.pdf>
// A picture the guide names that is missing or unreadable fails the build.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include <cmath>

namespace {

constexpr int fontPoints = 11;
constexpr int dpi = 96;   // the document's own pixels
constexpr qreal footer = 36;
const QMarginsF marginsMm(20, 20, 20, 20);
const QString tocTitle = QStringLiteral("Indice");

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The chapters ("## " lines) in order, and the guide with the table of
// contents before the first of them, each entry a link to "#capitolo-N".
QString withContents(const QString &guide, QStringList &chapters)
{
    QStringList lines = guide.split(QLatin1Char('\n'));
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("## ")))
            continue;
        if (first < 0)
            first = i;
        chapters << lines[i].mid(3).trimmed();
    }
    if (first < 0)
        return guide;
    QStringList contents{QStringLiteral("## ") + tocTitle, QString()};
    for (qsizetype n = 0; n < chapters.size(); ++n)
        contents << QStringLiteral("- [%1](#capitolo-%2)").arg(chapters[n]).arg(n + 1);
    contents << QString();
    for (qsizetype n = contents.size() - 1; n >= 0; --n)
        lines.insert(first, contents[n]);
    return lines.join(QLatin1Char('\n'));
}

// Every picture loaded from the folder and no wider than the text. False,
// with the picture's name, when one cannot be read.
bool placePictures(QTextDocument &guide, const QString &folder, qreal width)
{
    for (QTextBlock block = guide.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage picture(folder + QLatin1Char('/') + format.name());
            if (picture.isNull()) {
                err() << "velmora_helppdf: cannot read the picture " << folder << '/' << format.name() << '\n';
                return false;
            }
            guide.addResource(QTextDocument::ImageResource, QUrl(format.name()), picture);
            const qreal scale = std::min(1.0, width / picture.width());
            format.setWidth(picture.width() * scale);
            format.setHeight(picture.height() * scale);
            QTextCursor cursor(&guide);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return true;
}

struct Place {
    int page;      // from 0
    qreal top;     // from the page's top, in the document's pixels
};

// Where each chapter's title stands once laid out on pages of that height.
QList<Place> chapterPlaces(const QTextDocument &guide, const QStringList &chapters, qreal pageHeight)
{
    QList<Place> places;
    QTextBlock block = guide.begin();
    for (const QString &chapter : chapters) {
        while (block.isValid() && !(block.blockFormat().headingLevel() == 2 && block.text().trimmed() == chapter))
            block = block.next();
        const qreal y = guide.documentLayout()->blockBoundingRect(block).top();
        const int page = int(std::floor(y / pageHeight));
        places << Place{page, y - page * pageHeight};
        block = block.next();
    }
    return places;
}

// Qt writes a link to "#capitolo-N" as a web address. An incremental
// update gives each such link a destination in the file instead: the page
// of its chapter, at the title's height.
QByteArray linkedInside(const QByteArray &pdf, const QList<Place> &places, const QPageLayout &layout)
{
    static const QRegularExpression linkObject(QStringLiteral(
        "(\\d+) 0 obj\\n<<\\n/Type /Annot\\n/Subtype /Link\\n(/Rect \\[[^\\]]*\\])\\n/Border \\[0 0 0\\]\\n"
        "/A <<\\n/Type /Action\\n/S /URI\\n/URI \\(#capitolo-(\\d+)\\)\\n>>\\n>>\\nendobj"));
    static const QRegularExpression pageObject(QStringLiteral("(\\d+) 0 obj\\n<<\\n/Type /Page\\n"));
    static const QRegularExpression trailer(
        QStringLiteral("trailer\\n<<\\n/Size (\\d+) ?\\n/Info (\\d+) 0 R\\n/Root (\\d+) 0 R\\n>>\\nstartxref\\n(\\d+) ?\\n%%EOF\\n$"));
    const QString text = QString::fromLatin1(pdf);
    QStringList pages;
    for (auto m = pageObject.globalMatch(text); m.hasNext();)
        pages << m.next().captured(1);
    const QRegularExpressionMatch end = trailer.match(text);
    if (!end.hasMatch())
        return {};
    const qreal pointsPerPixel = 72.0 / dpi;
    const qreal paperTop = layout.fullRect(QPageLayout::Point).height() - layout.margins(QPageLayout::Point).top();
    QByteArray update;
    QList<std::pair<QString, qsizetype>> written;
    for (auto m = linkObject.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch link = m.next();
        const qsizetype chapter = link.captured(3).toInt() - 1;
        if (chapter < 0 || chapter >= places.size() || places[chapter].page >= pages.size())
            return {};
        const Place &to = places[chapter];
        written << std::pair{link.captured(1), pdf.size() + update.size()};
        update += QStringLiteral("%1 0 obj\n<<\n/Type /Annot\n/Subtype /Link\n%2\n/Border [0 0 0]\n/Dest [%3 0 R /XYZ 0 %4 null]\n>>\nendobj\n")
                      .arg(link.captured(1), link.captured(2), pages[to.page])
                      .arg(paperTop - to.top * pointsPerPixel, 0, 'f', 2)
                      .toLatin1();
    }
    if (written.isEmpty())
        return {};
    const qsizetype xref = pdf.size() + update.size();
    update += "xref\n";
    for (const auto &[object, offset] : written)
        update += QStringLiteral("%1 1\n%2 00000 n \n").arg(object).arg(offset, 10, 10, QLatin1Char('0')).toLatin1();
    update += QStringLiteral("trailer\n<<\n/Size %1\n/Info %2 0 R\n/Root %3 0 R\n/Prev %4\n>>\nstartxref\n%5\n%%EOF\n")
                  .arg(end.captured(1), end.captured(2), end.captured(3), end.captured(4))
                  .arg(xref)
                  .toLatin1();
    return pdf + update;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        err() << "usage: velmora_helppdf <guide.md> <pictures folder> <Help.pdf>\n";
        return 2;
    }
    // A document left by an earlier build must not pass for this one.
    QFile::remove(args[3]);
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        err() << "velmora_helppdf: cannot read " << args[1] << '\n';
        return 1;
    }
    QStringList chapters;
    QTextDocument guide;
    guide.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), fontPoints));
    guide.setMarkdown(withContents(QString::fromUtf8(source.readAll()), chapters));

    QPdfWriter pdf(args[3]);
    pdf.setTitle(QStringLiteral("Velmora - Guida per l'ufficio"));
    pdf.setCreator(QStringLiteral("Velmora"));
    pdf.setResolution(dpi);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, marginsMm, QPageLayout::Millimeter);
    pdf.setPageLayout(layout);
    const QRectF paper = layout.paintRectPixels(dpi);
    const QSizeF page(paper.width(), paper.height() - footer);
    if (!placePictures(guide, args[2], page.width() - 2 * guide.documentMargin())) {
        QFile::remove(args[3]);
        return 1;
    }
    guide.setPageSize(page);

    QPainter painter(&pdf);
    for (int p = 0; p < guide.pageCount(); ++p) {
        if (p > 0)
            pdf.newPage();
        painter.save();
        painter.translate(0, -p * page.height());
        guide.drawContents(&painter, QRectF(0, p * page.height(), page.width(), page.height()));
        painter.restore();
        painter.setFont(guide.defaultFont());
        painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignCenter, QString::number(p + 1));
    }
    painter.end();

    QFile written(args[3]);
    const QByteArray plain = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    written.close();
    const QByteArray linked = linkedInside(plain, chapterPlaces(guide, chapters, page.height()), layout);
    if (linked.isEmpty() || !written.open(QIODevice::WriteOnly) || written.write(linked) != linked.size()) {
        err() << "velmora_helppdf: cannot write " << args[3] << '\n';
        QFile::remove(args[3]);
        return 1;
    }
    return 0;
}
