#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace velmora {

namespace fb {
class ResultSet;
}

// "Consenti invio senza cifratura" on the settings page, with the reason it
// is unsafe shown while it is ticked.
class PlainMailBox : public QWidget {
    Q_OBJECT
public:
    explicit PlainMailBox(QWidget *parent = nullptr);

    // From the settings row on which the set stands (unticked without one).
    void read(const fb::ResultSet &settings);
    // The assignment for the saving statement.
    QString assignment() const;

    QCheckBox *chk_in_chiaro;
    QLabel *lbl_in_chiaro;
};

} // namespace velmora
