/*
 * Shows an HTML notice in a small frameless window that slides up into the bottom right corner of
 * the screen. showText stores the HTML, renders it and starts the slide. render rebuilds the
 * browser from m_html and highlights each fragment linked to m_hovered, which hover updates. A
 * "close" link, as withClose adds, hides the window; other links are not followed. The gradient
 * ground is painted by paintEvent and shows through the browser's transparent background.
 */
#include "PopupNotice.h"

#include "platform/ErrorReport.h"
#include "platform/NestedWait.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr int side = 150;
constexpr int border = 8;
constexpr int rightMargin = 20;
constexpr int stepPixels = 20;
// With 20-pixel steps every 50 ms, the 150-pixel window rises in 8 steps, the last one cut to 10
// pixels: about 400 ms.
constexpr int stepMs = 50;
const QColor topColour(0x82, 0xBF, 0xF2);
const QString closeLink = QStringLiteral("close");

// Waits while the program goes on answering: timers, paints, clicks. False
// when the program is ending.
bool pauseWithEvents(int milliseconds)
{
    return NestedWait(milliseconds).pause();
}

QTextCharFormat highlight()
{
    QTextCharFormat format;
    format.setForeground(QColor(0xC0, 0x00, 0x00));
    format.setBackground(QColor(0xFF, 0xFF, 0xA0));
    return format;
}

} // namespace

PopupNotice::PopupNotice(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HTMLPopup1"));
    setFixedSize(side, side);
    // A notice must not take the keyboard away from what the user is doing.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_browser->setAccessibleName(QStringLiteral("Avviso"));
    // Because links are not opened, a click only reaches linkClicked.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The gradient that paintEvent draws shows through.
    m_browser->viewport()->setAutoFillBackground(false);
    QPalette palette = m_browser->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    m_browser->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(border, border, border, border);
    layout->addWidget(m_browser);

    connect(m_browser, &QTextBrowser::highlighted, this, guardedSlot(this, &PopupNotice::hover));
    connect(m_browser, &QTextBrowser::anchorClicked, this, guardedSlot(this, &PopupNotice::linkClicked));
}

void PopupNotice::showText(const QString &html)
{
    m_html = html;
    // A new text forgets the hovered link, so no highlight carries over.
    m_hovered.clear();
    render();
    slideIn();
}

QString PopupNotice::withClose(const QString &message)
{
    return QStringLiteral("<B><a href=\"") + closeLink + QStringLiteral("\">CHIUDI</a></B><BR><BR><B>VELMORA:</B><BR>")
           + message;
}

void PopupNotice::slideIn()
{
    const QRect area = screen()->availableGeometry();
    // x leaves rightMargin between the window and the right edge of the available area; y starts
    // at the area's bottom, just out of sight.
    const int x = area.x() + area.width() - rightMargin - width();
    const int below = area.y() + area.height();
    const int standing = below - height();
    int y = below;
    move(x, y);
    show();
    raise();   // a notice already on screen comes forward again
    while (y > standing) {
        // When the program is ending, the slide stops where it is.
        if (!pauseWithEvents(stepMs))
            return;
        // The clamp makes the last step land exactly on the standing position.
        y = std::max(standing, y - stepPixels);
        move(x, y);
    }
}

void PopupNotice::hover(const QUrl &link)
{
    // Leaving a link reports an empty URL, which clears m_hovered and renders with no highlight.
    const QString href = link.toString();
    // Re-rendering may report the same link again: only a change repaints.
    if (href == m_hovered)
        return;
    m_hovered = href;
    render();
}

void PopupNotice::linkClicked(const QUrl &link)
{
    if (link.toString() == closeLink)
        hide();
}

void PopupNotice::render()
{
    // setHtml discards the previous highlight, so each render starts from the plain text.
    m_browser->setHtml(m_html);
    if (m_hovered.isEmpty())
        return;
    QTextDocument *document = m_browser->document();
    // Ranges first: merging formats splits the fragments being walked.
    std::vector<std::pair<int, int>> ranges;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == m_hovered)
                ranges.emplace_back(it.fragment().position(), it.fragment().length());
    for (const auto &[position, length] : ranges) {
        QTextCursor cursor(document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(highlight());
    }
}

void PopupNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs from the top edge to the window's height, ending in white at the bottom.
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, topColour);
    ground.setColorAt(1, Qt::white);
    painter.fillRect(rect(), ground);
}

} // namespace velmora
