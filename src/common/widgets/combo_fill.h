#pragma once

#include <common/combo_items.h>

class QComboBox;

namespace norva::common {

class TComboBoxKor;

// Copies what a catalog's filler left in its item list into a combo box. An
// untouched list leaves the box as it is. After an emptying fill the selection
// is the list's own (none unless the filler chose one), so the first item that
// Qt selects by itself is reset. Fills without notifying the box's listeners.
void fillComboBox(QComboBox *combo, const ComboItems &items);

// The same list through the code combo box's own emptying and adding: each
// item's data is taken as its integer code.
void fillCodeCombo(TComboBoxKor *combo, const ComboItems &items);

} // namespace norva::common
