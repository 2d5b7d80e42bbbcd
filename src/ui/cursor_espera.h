#pragma once

#include <common/presenter.h>

#include <QCursor>
#include <QGuiApplication>

#include <memory>

namespace norva::ui {

// The busy cursor for the life of the object, however the work ends; quito
// lifts it while a dialog waits for the user, pongo brings it back.
class CursorEspera
{
public:
    CursorEspera() { pongo(); }
    ~CursorEspera() { quito(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;

    void pongo()
    {
        if (!m_puesto)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_puesto = true;
    }
    void quito()
    {
        if (m_puesto)
            QGuiApplication::restoreOverrideCursor();
        m_puesto = false;
    }

private:
    bool m_puesto = false;
};

// The busy cursor for a flow that shows its own messages as it goes: every
// message of the flow is shown with the normal cursor, which then turns busy again.
class EsperaConMensajes
{
public:
    EsperaConMensajes();
    ~EsperaConMensajes();
    EsperaConMensajes(const EsperaConMensajes &) = delete;
    EsperaConMensajes &operator=(const EsperaConMensajes &) = delete;

private:
    CursorEspera m_cursor;
    std::shared_ptr<common::MessagePresenter> m_anterior;
};

} // namespace norva::ui
