/*
 * Moves an item list into a plain combo box with its signals blocked, or into the code combo
 * through that class's own Clear and AddStrings.
 */
#include "combo_fill.h"

#include "code_combo.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace norva::common {

void fillComboBox(QComboBox *combo, const ComboItems &items)
{
    if (!items.isTouched())
        return;
    const QSignalBlocker blocker(combo);
    if (items.emptiesBox())
        combo->clear();
    const int first = combo->count();
    for (const ComboItems::Item &item : items.items())
        combo->addItem(item.text, item.data);
    if (items.emptiesBox() || items.selectionSet()) {
        const int index = items.currentIndex();
        // The list counts from its own first item: with 3 items already in the box, its index 1
        // selects row 4.
        combo->setCurrentIndex(index < 0 ? -1 : first + index);
    }
    if (items.emptiesBox() && combo->currentIndex() < 0 && combo->isEditable())
        combo->setEditText(QString());
}

void fillCodeCombo(TComboBoxKor *combo, const ComboItems &items)
{
    if (!items.isTouched())
        return;
    if (items.emptiesBox())
        combo->Clear();
    combo->AddStrings(items);
}

} // namespace norva::common
