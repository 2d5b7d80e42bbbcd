#include "muestro_rechazo.h"

#include <common/presenter.h>

#include <QWidget>

namespace norva::ui {

bool muestroRechazo(QWidget &ventana, const std::optional<Rechazo> &rechazo)
{
    if (!rechazo)
        return false;
    for (const QString &mensaje : rechazo->mensajes)
        common::ShowError(mensaje);
    // findChild with an empty name answers the first child of all.
    if (rechazo->foco.isEmpty())
        return true;
    if (QWidget *control = ventana.findChild<QWidget *>(rechazo->foco))
        control->setFocus();
    return true;
}

} // namespace norva::ui
