/*
 * Lists the mail client's programs in a combo box and passes the user's choice back to the client.
 */
#include "mail_combo.h"

#include "combo_fill.h"

#include <common/combo_items.h>
#include <common/mail_client.h>

#include <QComboBox>

namespace norva::common {

void Cargo_Combo_Programas(TMailClient &client, QComboBox *combo)
{
    ComboItems items;
    items.clear();
    for (const QString &program : client.MailClients())
        items.add(program);
    items.setCurrentIndex(client.ClientIndex());
    fillComboBox(combo, items);
    // Qt emits activated only for the user's own choice, so filling never reaches ChooseClient.
    QObject::connect(combo, &QComboBox::activated, combo, [&client](int index) { client.ChooseClient(index); });
}

} // namespace norva::common
