#pragma once

#include <QMainWindow>

class QToolBar;
class QStatusBar;

namespace norva::ui {

// The program's main window: the tool bar and menus from which every other
// window opens.
class TPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrincipal(QWidget *parent = nullptr);

    // Loads the configuration row; an empty place id is taken from the first
    // line of "casilla.dna" in the working folder and stored. Needs the shared objects.
    void cargo_config();

private:
    QToolBar *m_toolBar;
};

} // namespace norva::ui
