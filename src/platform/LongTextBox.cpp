#include "LongTextBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace velmora {

namespace {

// The most common office laptop screen: the box fits it whatever the screen.
const QSize smallScreen(1366, 768);
// Where a message box wraps its text, about.
constexpr int boxTextWidth = 500;

// The picture a message box shows for its kind; none without an icon.
QPixmap iconOf(QMessageBox::Icon icon, const QStyle &style)
{
    const int side = style.pixelMetric(QStyle::PM_MessageBoxIconSize);
    switch (icon) {
    case QMessageBox::Information: return style.standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side);
    case QMessageBox::Warning: return style.standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side);
    case QMessageBox::Critical: return style.standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side);
    case QMessageBox::Question: return style.standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(side);
    case QMessageBox::NoIcon: break;
    }
    return {};
}

QRect workArea(const QScreen &screen)
{
    const QRect area = screen.availableGeometry();
    return QRect(area.topLeft(), area.size().boundedTo(smallScreen));
}

} // namespace

bool LongTextBox::needed(const QString &text, const QScreen &screen)
{
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    const int height = metrics.boundingRect(QRect(0, 0, boxTextWidth, 1 << 24), Qt::TextWordWrap, text).height();
    return height > workArea(screen).height() / 2;
}

LongTextBox::LongTextBox(QMessageBox::Icon icon, const QString &caption, const QString &text,
                         QMessageBox::StandardButtons buttons, QWidget *parent)
    : QDialog(parent), m_escape(buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok)
{
    setObjectName(QStringLiteral("long_text_box"));
    setWindowTitle(caption);

    auto *picture = new QLabel(this);
    picture->setPixmap(iconOf(icon, *style()));
    picture->setAlignment(Qt::AlignTop);

    auto *field = new QPlainTextEdit(text, this);
    field->setReadOnly(true);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Named by its first line, the title of what it lists.
    field->setAccessibleName(text.section(QLatin1Char('\n'), 0, 0));

    auto *answers = new QDialogButtonBox(QDialogButtonBox::StandardButtons(int(buttons)), this);
    for (QAbstractButton *b : answers->buttons()) {
        const QDialogButtonBox::ButtonRole role = answers->buttonRole(b);
        if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole)
            qobject_cast<QPushButton *>(b)->setDefault(true);
    }
    connect(answers, &QDialogButtonBox::clicked, this,
            [this, answers](QAbstractButton *b) { done(answers->standardButton(b)); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(answers, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // As wide as the longest line, as tall as the text, up to the work area.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = workArea(*screen);
    const QFontMetrics metrics(field->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int chrome = 2 * grid->contentsMargins().left() + picture->sizeHint().width() + grid->horizontalSpacing()
                       + field->verticalScrollBar()->sizeHint().width() + 4 * field->frameWidth() + 12;
    const int width = std::clamp(widest + chrome, 400, area.width() * 9 / 10);
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    const int height = std::min(lines * metrics.lineSpacing() + answers->sizeHint().height() + 4 * grid->contentsMargins().top(),
                                area.height() * 8 / 10);
    resize(width, height);
    move(area.center() - rect().center());
    field->setFocus();
}

void LongTextBox::reject()
{
    done(m_escape);
}

} // namespace velmora
