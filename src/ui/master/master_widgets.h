#pragma once

class QLineEdit;

// Widget helpers shared by the master-data dialogs.
namespace norva::ui::master {

// The edit turns what the user types into capitals, keeping the cursor.
void enMayusculas(QLineEdit *edit);

} // namespace norva::ui::master
