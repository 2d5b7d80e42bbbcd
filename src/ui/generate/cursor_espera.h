#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace norva::ui::generate {

// The busy cursor for the life of the object.
class CursorEspera
{
public:
    CursorEspera() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~CursorEspera() { QGuiApplication::restoreOverrideCursor(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

} // namespace norva::ui::generate
