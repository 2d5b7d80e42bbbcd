/*
 * Counts the holders of a waiting dialog, which can close again only at zero, and disables the
 * listed controls until their recorded state is put back.
 */
#include "ventana_ocupada.h"

namespace norva::ui {

void DialogoOcupable::done(int r)
{
    if (!ocupado())
        QDialog::done(r);
}

VentanaOcupada::VentanaOcupada(QWidget *ventana, const QList<QWidget *> &sinComandos)
    : m_dialogo(qobject_cast<DialogoOcupable *>(ventana))
{
    if (m_dialogo)
        ++m_dialogo->m_ocupado;
    // Recorded before bloqueo(true): setEnabled(false) sets WA_ForceDisabled, so a later reading
    // would find every control disabled.
    for (QWidget *w : sinComandos)
        if (w)
            m_controles.append({w, !w->testAttribute(Qt::WA_ForceDisabled)});
    bloqueo(true);
}

VentanaOcupada::~VentanaOcupada()
{
    bloqueo(false);
    if (m_dialogo)
        --m_dialogo->m_ocupado;
}

void VentanaOcupada::pausa()
{
    m_cursor.quito();
    bloqueo(false);
}

void VentanaOcupada::sigue()
{
    bloqueo(true);
    m_cursor.pongo();
}

void VentanaOcupada::bloqueo(bool si)
{
    // A control destroyed meanwhile leaves a null QPointer.
    for (const Control &c : std::as_const(m_controles))
        if (c.widget)
            c.widget->setEnabled(si ? false : c.habilitado);
}

} // namespace norva::ui
