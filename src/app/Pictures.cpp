/*
 * Draws the program's pictures with QPainter instead of loading files. drawLogo paints a calendar
 * page with a clock over its corner, sized entirely from the target rectangle. logo renders it
 * into a transparent square pixmap, banner places three logos of growing size over a gradient, and
 * lostLogo marks a logo with a red crossed disc. iconOf draws a picture at several sizes to build
 * the two tray icons.
 */
#include "app/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora::pictures {

namespace {

const QColor maroon(128, 0, 0);
const QColor paper(250, 248, 240);
const QColor ink(40, 40, 60);

} // namespace

// A calendar page filling the rectangle, with a clock face over its corner.
void drawLogo(QPainter &p, const QRectF &r)
{
    // Every size below is a multiple of u, a sixteenth of the width, so the drawing scales with
    // the rectangle: at side 32, u is 2 and the page is inset 2 at the sides, 4 at the top and 2
    // at the bottom.
    const qreal u = r.width() / 16.0;
    const QRectF page = r.adjusted(u, 2 * u, -u, -u);

    p.setPen(QPen(ink, qMax(1.0, u / 2)));
    p.setBrush(paper);
    p.drawRoundedRect(page, u, u);

    const QRectF header(page.left(), page.top(), page.width(), page.height() * 0.28);
    QPainterPath band;
    band.addRoundedRect(header, u, u);
    p.fillPath(band, maroon);

    p.setBrush(Qt::white);
    // Two white binding holes straddle the page's top edge, each 28% of the page width in from a
    // side.
    for (const qreal x : {page.left() + page.width() * 0.28, page.right() - page.width() * 0.28})
        p.drawEllipse(QPointF(x, page.top()), 0.9 * u, 1.3 * u);

    // Three rows of days; today stands out.
    const qreal cell = page.width() / 5.0;
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Cells are a fifth of the page width, so the four columns run from 0.6 to 4.3 cells
            // and leave a margin on both sides.
            const QRectF day(page.left() + cell * (0.6 + col), header.bottom() + cell * (0.35 + row),
                             cell * 0.7, cell * 0.55);
            p.setBrush(row == 1 && col == 2 ? maroon : QColor(180, 180, 195));
            p.drawRect(day);
        }
    }

    const QPointF centre(page.right() - 2.2 * u, page.bottom() - 2.2 * u);
    const qreal radius = 3.2 * u;
    p.setPen(QPen(ink, qMax(1.0, u / 2)));
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(ink, qMax(1.0, u * 0.6), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -radius * 0.7));
    p.drawLine(centre, centre + QPointF(radius * 0.5, radius * 0.1));
}

QPixmap logo(int side)
{
    QPixmap pixmap(side, side);
    // A new QPixmap's content is undefined: clearing it keeps the corners outside the rounded page
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawLogo(p, QRectF(0, 0, side, side));
    return pixmap;
}

QPixmap banner(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(24, 44, 92));
    sky.setColorAt(1, QColor(20, 120, 130));
    p.fillRect(pixmap.rect(), sky);

    // Pages of a calendar fanned out, the nearest one the largest.
    const qreal h = size.height();
    const qreal sides[] = {h * 0.55, h * 0.7, h * 0.9};
    qreal x = size.width() * 0.12;
    for (const qreal side : sides) {
        drawLogo(p, QRectF(x, (h - side) / 2, side, side));
        // Each page starts 1.15 of its own side after the previous one's left edge, leaving a
        // small gap that widens with the size.
        x += side * 1.15;
    }
    return pixmap;
}

namespace {

// The mark of the lost database: a red disc with a white cross over the
// top left corner, large enough to be seen at 16 pixels.
QPixmap lostLogo(int side)
{
    QPixmap pixmap = logo(side);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = side * 0.3;
    // The centre at (radius, radius) makes the disc touch the top and left edges: at 16 pixels the
    // radius is 4.8.
    const QPointF centre(radius, radius);
    p.setPen(QPen(Qt::white, qMax(1.0, side / 16.0)));
    p.setBrush(QColor(200, 0, 0));
    p.drawEllipse(centre, radius, radius);
    const qreal arm = radius * 0.45;
    // The cross is never thinner than 1.5 pixels, so it stays visible at the smallest size.
    p.setPen(QPen(Qt::white, qMax(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    return pixmap;
}

QIcon iconOf(QPixmap (*draw)(int))
{
    QIcon icon;
    // Five sizes; QIcon picks the one nearest to what the desktop asks for.
    for (const int side : {16, 22, 32, 48, 64})
        icon.addPixmap(draw(side));
    return icon;
}

} // namespace

QIcon trayIcon()
{
    return iconOf(logo);
}

QIcon trayIconLost()
{
    return iconOf(lostLogo);
}

} // namespace velmora::pictures
