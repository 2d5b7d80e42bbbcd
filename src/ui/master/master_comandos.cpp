/*
 * Runs the carrier dialogs one after another over a single shared carrier object. Changing and
 * deleting both start with the picker, and cancelling it ends the command; the chosen name is
 * copied out before the picker is destroyed. Changing then loads that carrier into the shared
 * object, and the carrier dialog fills its controls from there.
 */
#include "master_comandos.h"

#include "tnuevo_transp.h"
#include "tpido_nombre.h"

#include <common/presenter.h>
#include <model/catalogs/empresa_transportista.h>
#include <ui/modal_runner.h>

namespace norva::ui::master {

void transportistaNuevo(model::empresa_transportista &transportistas, const model::tipo_doc &tipos,
                         QWidget *parent)
{
    Tnuevo_transp d(transportistas, tipos, parent);
    runModal(d);
}

void transportistaModificar(model::empresa_transportista &transportistas, const model::tipo_doc &tipos,
                             QWidget *parent)
{
    QString nombre;
    {
        TPido_nombre pido(transportistas, parent);
        if (runModal(pido) != QDialog::Accepted)
            return;
        nombre = pido.nombre();
    }
    if (!transportistas.cargo(nombre)) {
        common::ShowError(QStringLiteral("No se encontro Transportista"));
        return;
    }
    Tnuevo_transp d(transportistas, tipos, parent);
    // Copies the fields of transportistas into the controls, so it has to come after a successful
    // cargo and before the dialog runs.
    d.cargoTransportista();
    runModal(d);
}

void transportistaEliminar(model::empresa_transportista &transportistas, QWidget *parent)
{
    QString nombre;
    {
        TPido_nombre pido(transportistas, parent);
        if (runModal(pido) != QDialog::Accepted)
            return;
        nombre = pido.nombre();
    }
    if (common::AskConfirm(QStringLiteral("Confirma eliminacion de Transportista?")))
        transportistas.borro_empresa(nombre);
}

} // namespace norva::ui::master
