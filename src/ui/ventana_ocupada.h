#pragma once

#include "cursor_espera.h"

#include <QDialog>
#include <QList>
#include <QPointer>

namespace norva::ui {

// A dialog that now and then waits on remote work: while a VentanaOcupada
// holds it, every way of closing it (Escape, its close button, "Cancelar",
// accept() or reject() from a handler) is refused, so nothing the work reads
// or fills goes away under it.
class DialogoOcupable : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    bool ocupado() const { return m_ocupado > 0; }
    // Refused while busy.
    void done(int r) override;

private:
    friend class VentanaOcupada;
    int m_ocupado = 0;
};

// For its life a window waits on remote work, however the work ends: the busy
// cursor shows, the controls that would change or start the work again take
// no command, and a DialogoOcupable refuses to close.
class VentanaOcupada
{
public:
    // ventana: the window that waits (may be none); sinComandos: the controls
    // to lock, the whole window among them where nothing may be touched. Each
    // gets its own enabled state back at the end.
    VentanaOcupada(QWidget *ventana, const QList<QWidget *> &sinComandos);
    ~VentanaOcupada();
    VentanaOcupada(const VentanaOcupada &) = delete;
    VentanaOcupada &operator=(const VentanaOcupada &) = delete;

    // While a window of the work waits for the user: the normal cursor and
    // the controls back; closing stays refused. sigue() takes them again.
    void pausa();
    void sigue();

private:
    void bloqueo(bool si);

    CursorEspera m_cursor;
    QPointer<DialogoOcupable> m_dialogo;
    struct Control
    {
        QPointer<QWidget> widget;
        bool habilitado; // its own state, not its parent's
    };
    QList<Control> m_controles;
};

} // namespace norva::ui
