/*
 * Routes every box through dialogs(), which returns the built-in QtDialogs unless setDialogs
 * installs another. QtDialogs shows the message, input and file boxes. Each box takes its parent
 * from boxParent: the window of the innermost live BoxOwner, else the active window unless
 * keepBoxesOff marked it. Every box runs through execUnlessEnding, so a request to quit cancels it
 * or keeps it from opening.
 */
#include "Dialogs.h"

#include "LongTextBox.h"
#include "QuitRequest.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

namespace velmora {

namespace {

const QString caption = QStringLiteral("Velmora");
// The property that keepBoxesOff sets and boxParent reads.
const char *const boxesKeptOff = "velmoraBoxesKeptOff";

// Set only by BoxOwner; nullptr when no BoxOwner is alive.
QWidget *owner = nullptr;

// The window the box stays over: the one whose action asked, else the one
// the user is working in, unless it may go away under the box.
QWidget *boxParent()
{
    if (owner)
        return owner;
    QWidget *active = QApplication::activeWindow();
    // A nullptr parent leaves the box without a window to stay over.
    return active && !active->property(boxesKeptOff).toBool() ? active : nullptr;
}

// A box does not outlive a request to end the program: it closes as if
// cancelled, and none opens afterwards. It blocks its own window alone.
int execUnlessEnding(QDialog &dialog)
{
    // When a quit was already requested, the box is never shown, and callers see this as a cancel.
    if (quitRequested())
        return QDialog::Rejected;
    dialog.setWindowModality(Qt::WindowModal);
    // Tied to the dialog as context, so the connection ends with the dialog.
    QObject::connect(&QuitRequest::instance(), &QuitRequest::raised, &dialog, &QDialog::reject);
    return dialog.exec();
}

// Plain text always: a message that happens to contain '<' must not be read
// as HTML. A text taller than the screen allows scrolls in a box of its own.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    QWidget *parent = boxParent();
    // The screen that measures the text is the parent's, or the primary one without a parent.
    if (LongTextBox::needed(text, parent ? *parent->screen() : *QGuiApplication::primaryScreen())) {
        LongTextBox box(icon, caption, text, buttons, parent);
        execUnlessEnding(box);
        // The answer comes from the box itself, not from exec's return value.
        return box.answer();
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // exec returns the button pressed. An early Rejected is 0, which is NoButton, so question then
    // returns false.
    return static_cast<QMessageBox::StandardButton>(execUnlessEnding(box));
}

class QtDialogs final : public Dialogs {
public:
    bool question(const QString &text) override
    {
        return showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
    void warning(const QString &text) override { showBox(QMessageBox::Warning, text, QMessageBox::Ok); }
    void information(const QString &text) override
    {
        showBox(QMessageBox::Information, text, QMessageBox::Ok);
    }
    void error(const QString &text) override { showBox(QMessageBox::Critical, text, QMessageBox::Ok); }
    void plain(const QString &text) override { showBox(QMessageBox::NoIcon, text, QMessageBox::Ok); }

    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &initial) override
    {
        QInputDialog box(boxParent());
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setTextValue(initial);
        // A cancel or a quit gives nullopt. An accepted empty text gives an empty string.
        if (execUnlessEnding(box) != QDialog::Accepted)
            return std::nullopt;
        return box.textValue();
    }

    std::optional<QString> password(const QString &title, const QString &prompt) override
    {
        QInputDialog box(boxParent());
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setTextEchoMode(QLineEdit::Password);
        // Skipped when the dialog has no QLineEdit child.
        if (auto *field = box.findChild<QLineEdit *>())
            field->setAccessibleName(title);
        if (execUnlessEnding(box) != QDialog::Accepted)
            return std::nullopt;
        return box.textValue();
    }

    QString openFile(const QString &title, const QString &folder, const QString &filter) override
    {
        QFileDialog box(boxParent(), title, folder, filter);
        box.setFileMode(QFileDialog::ExistingFile);
        if (execUnlessEnding(box) != QDialog::Accepted || box.selectedFiles().isEmpty())
            return {};
        return box.selectedFiles().constFirst();
    }

    QString saveFile(const QString &title, const QString &path, const QString &filter) override
    {
        // Example: "/tmp/report.csv" opens in "/tmp" with "report.csv" selected and "csv" as the
        // default suffix.
        QFileDialog box(boxParent(), title, QFileInfo(path).absolutePath(), filter);
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setDefaultSuffix(QFileInfo(path).suffix());
        box.selectFile(QFileInfo(path).fileName());
        if (execUnlessEnding(box) != QDialog::Accepted || box.selectedFiles().isEmpty())
            return {};
        return box.selectedFiles().constFirst();
    }
};

QtDialogs qtDialogs;
Dialogs *installed = &qtDialogs;

} // namespace

// The base version is a plain input with no initial text, so the typed text shows.
std::optional<QString> Dialogs::password(const QString &title, const QString &prompt)
{
    return input(title, prompt, {});
}

Dialogs &dialogs()
{
    return *installed;
}

void setDialogs(Dialogs *replacement)
{
    // nullptr restores the Qt boxes.
    installed = replacement ? replacement : &qtDialogs;
}

// Saves the previous owner and restores it on destruction, so BoxOwners must end in the reverse
// order of their creation.
BoxOwner::BoxOwner(QWidget *window) : m_previous(owner)
{
    owner = window;
}

BoxOwner::~BoxOwner()
{
    owner = m_previous;
}

void keepBoxesOff(QWidget &window)
{
    // boxParent then passes over this window even while it is active.
    window.setProperty(boxesKeptOff, true);
}

} // namespace velmora
