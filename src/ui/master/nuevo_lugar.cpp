/*
 * Adds a place through the places dialog and refills the caller's place lists without losing what
 * they show. The texts are read before the first refill, because refilling replaces the items, and
 * are matched to the lists by index afterwards.
 */
#include "nuevo_lugar.h"

#include "tlugar.h"

#include <common/combo_items.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/lugares.h>
#include <ui/modal_runner.h>

#include <QComboBox>
#include <QStringList>

namespace norva::ui {

bool agregoLugar(model::lugares &catalogo, QWidget *parent, QComboBox *elegido,
                 const QList<QComboBox *> &lugares, OrdenLugares orden)
{
    Tlugar lugar(catalogo, parent);
    if (runModal(lugar) != QDialog::Accepted)
        return false;
    QStringList anteriores;
    for (const QComboBox *combo : lugares)
        anteriores << combo->currentText();
    common::ComboItems items;
    catalogo.cargo_combo(items);
    if (orden == OrdenLugares::porTexto)
        items.sort();
    for (int i = 0; i < lugares.size(); ++i) {
        QComboBox *combo = lugares[i];
        // With elegido second of three lists, the second shows lugar.codigo() and the others get
        // back anteriores[0] and anteriores[2].
        const QString texto = combo == elegido ? lugar.codigo() : anteriores[i];
        common::fillComboBox(combo, items);
        // An editable list keeps a text it does not offer, as the user left it.
        common::showComboText(combo, texto);
    }
    return true;
}

} // namespace norva::ui
