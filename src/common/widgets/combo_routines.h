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
// Selects, from code, the item whose text is exactly text (no handler is
// told); none matching: no selection.
void selectExactText(QComboBox *combo, const QString &text);
// Selects, from code, text as ComboSelectText does (no handler is told); an
// editable combo that lists no such item shows the text as it is, so a stored
// value is not lost by showing it.
void showComboText(QComboBox *combo, const QString &text);
// Selects the first item whose data equals value; none matching: the selection stays.
void ComboSelectObject(const QVariant &value, QComboBox *combo);
// Completes what was typed in the edit: its text becomes the completion and
// the part beyond the typed characters is selected. An empty completion
// leaves the edit as it is.
void CompleteEditText(QLineEdit *edit, const QString &completion);

} // namespace norva::common
