#pragma once

#include <QObject>

namespace velmora {

class Tdm;

// The three printed lists: the deadlines of this workstation, the holidays
// and the annual deadlines, each under the institution's header, shown in
// the preview window from which the user prints.
class PrintedLists : public QObject {
    Q_OBJECT
public:
    enum class List { Deadlines, Holidays, Annuals };

    explicit PrintedLists(Tdm &dm, QObject *parent = nullptr);

    // A print button: the list's result set as it stands (the deadlines
    // as the last search left them), shown in its preview; the open
    // preview of the list comes forward instead.
    void print(List list);
    // A "Stampe" entry: reads the list's table anew, then prints it, unless
    // that list's preview is open already.
    void printReloaded(List list);
    // From the showing of the preview until its own window is closed.
    bool previewOpen(List list) const;

Q_SIGNALS:
    // The list's result set was read anew (or closed by a failed read):
    // what shows it must show it again.
    void reloaded(velmora::PrintedLists::List list);

private:
    Tdm &m_dm;
};

} // namespace velmora
