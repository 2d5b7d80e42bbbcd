#pragma once

#include <QCursor>
#include <QGuiApplication>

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

} // namespace norva::ui
