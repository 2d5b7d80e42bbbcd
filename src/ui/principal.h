#pragma once

#include <QMainWindow>

class QToolBar;
class QStatusBar;

namespace norva::ui {

struct ObjetosCompartidos;

// The program's main window: the tool bar and menus from which every other
// window opens. It works on the shared objects it is given, which outlive it.
class TPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrincipal(ObjetosCompartidos &objetos, QWidget *parent = nullptr);

    // Loads the configuration row of the shared objects; an empty place id is
    // taken from the first line of "casilla.dna" in the working folder and stored.
    void cargo_config();

private:
    ObjetosCompartidos &m_objetos;
    QToolBar *m_toolBar;
};

} // namespace norva::ui
