#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace velmora {

// Every box the program shows goes through this seam, so that tests can
// script the answers and read back exactly what a user would have seen.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual bool question(const QString &text) = 0;           // true on Yes
    virtual void warning(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    virtual void error(const QString &text) = 0;
    virtual void plain(const QString &text) = 0;              // no icon, one OK button
    // std::nullopt when the user cancels.
    virtual std::optional<QString> input(const QString &title, const QString &prompt,
                                         const QString &initial) = 0;
    // An input box whose field hides what is typed; std::nullopt when the
    // user cancels. By default an ordinary input box.
    virtual std::optional<QString> password(const QString &title, const QString &prompt);
    // Empty when the user cancels.
    virtual QString openFile(const QString &title, const QString &folder,
                             const QString &filter) = 0;
    // The file to write, proposed as `path`; asks before replacing one.
    // Empty when the user cancels.
    virtual QString saveFile(const QString &title, const QString &path, const QString &filter) = 0;
};

// The installed seam; the Qt boxes unless a test installed its own.
Dialogs &dialogs();
// Installs a replacement (not owned); nullptr puts the Qt boxes back.
void setDialogs(Dialogs *replacement);

// A box stays over the window the user is working in and blocks that one
// alone: an alarm window elsewhere on screen stays usable.

// While it lives, the boxes shown belong to the window given, which must
// outlive them.
class BoxOwner {
public:
    explicit BoxOwner(QWidget *window);
    ~BoxOwner();
    BoxOwner(const BoxOwner &) = delete;
    BoxOwner &operator=(const BoxOwner &) = delete;

private:
    QWidget *m_previous;
};

// A window that may be closed from elsewhere while a box is open over it
// (an alarm window: a new list replaces the old one) takes only the boxes
// of its own actions, through a BoxOwner.
void keepBoxesOff(QWidget &window);

} // namespace velmora
