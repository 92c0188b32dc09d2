#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QPlainTextEdit;

namespace velmora {

class NotConnected;
class Tdm;

// Turns every annual deadline into a deadline for everyone in the typed
// year. A date and time already taken by a stored deadline of this
// workstation or of everyone counts as already registered; a row that
// cannot be stored is listed as failed. The two lists are the page's hidden scratch fields.
class YearlyGeneration {
public:
    YearlyGeneration(Tdm &dm, QPlainTextEdit &failed, QPlainTextEdit &registered);

    // " Avvia operazione". True when the lists of deadlines were read
    // again, so that the deadline page shows what the run stored.
    bool run(const QString &yearText);

private:
    bool accepted(const QString &yearText) const;
    // The lost connection that ended the run early, if one did.
    std::optional<NotConnected> generate(int year);
    void report();
    void reportCut(const NotConnected &cut);

    Tdm &m_dm;
    QPlainTextEdit &m_failed;       // memo_mem
    QPlainTextEdit &m_registered;   // memo_mem2
    // Told only when the connection is lost on the way: what is stored, and
    // the rows the run could not reach.
    QStringList m_stored;
    QStringList m_cut;
};

} // namespace velmora
