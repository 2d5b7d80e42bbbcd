#pragma once

#include <QVariant>

class QComboBox;
class QLineEdit;
class QString;

namespace norva::common {

// Item data of the selected item; invalid when nothing is selected.
QVariant ComboSelectedObject(const QComboBox *combo);
// Selects the first item whose text equals text ignoring case; none matching: no selection.
void ComboSelectText(const QString &text, QComboBox *combo);
// Selects the first item whose data equals value; none matching: the selection stays.
void ComboSelectObject(const QVariant &value, QComboBox *combo);
// Completes what was typed in the edit: its text becomes the completion and
// the part beyond the typed characters is selected. An empty completion
// leaves the edit as it is.
void CompleteEditText(QLineEdit *edit, const QString &completion);

} // namespace norva::common
