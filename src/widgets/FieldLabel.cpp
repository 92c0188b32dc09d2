#include "widgets/FieldLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

QLabel *fieldLabel(const QString &text, QWidget *field)
{
    auto *label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    // A list that takes typing hands the focus to a field of its own, which
    // a screen reader announces by that field's name.
    if (const auto *list = qobject_cast<QComboBox *>(field); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(text);
    return label;
}

} // namespace velmora
