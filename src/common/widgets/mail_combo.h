#pragma once

class QComboBox;

namespace norva::common {

class TMailClient;

// Fills the combo box with the mail programs, selects the client's choice,
// and makes choosing a program in the box the client's choice, stored for
// later runs. The client must outlive the combo box.
void Cargo_Combo_Programas(TMailClient &client, QComboBox *combo);

} // namespace norva::common
