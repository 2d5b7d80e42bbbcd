#include "master_comandos.h"

#include "tnuevo_transp.h"
#include "tpido_nombre.h"

#include <common/presenter.h>
#include <model/catalogs/empresa_transportista.h>
#include <ui/modal_runner.h>
#include <ui/shared_objects.h>

namespace norva::ui::master {

void transportista_nuevo(ObjetosCompartidos &objetos, QWidget *parent)
{
    Tnuevo_transp d(objetos, parent);
    runModal(d);
}

void transportista_modificar(ObjetosCompartidos &objetos, QWidget *parent)
{
    QString nombre;
    {
        TPido_nombre pido(objetos, parent);
        if (runModal(pido) != QDialog::Accepted)
            return;
        nombre = pido.nombre();
    }
    if (!objetos.empresa_transportista->cargo(nombre)) {
        common::ShowError(QStringLiteral("No se encontro Transportista"));
        return;
    }
    Tnuevo_transp d(objetos, parent);
    d.cargo_transportista();
    runModal(d);
}

void transportista_eliminar(ObjetosCompartidos &objetos, QWidget *parent)
{
    QString nombre;
    {
        TPido_nombre pido(objetos, parent);
        if (runModal(pido) != QDialog::Accepted)
            return;
        nombre = pido.nombre();
    }
    if (common::AskConfirm(QStringLiteral("Confirma eliminacion de Transportista?")))
        objetos.empresa_transportista->borro_empresa(nombre);
}

} // namespace norva::ui::master
