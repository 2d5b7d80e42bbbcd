#pragma once

#include "master_checks.h"

#include <optional>

class QDialog;
class QLineEdit;

// Widget helpers shared by the master-data dialogs.
namespace norva::ui::master {

// The edit turns what the user types into capitals, keeping the cursor.
void en_mayusculas(QLineEdit *edit);

// Shows a refusal through the presenter and focuses its control. True when
// there is none, that is when the dialog may close.
bool aplico(QDialog &dialog, const std::optional<Rechazo> &rechazo);

} // namespace norva::ui::master
