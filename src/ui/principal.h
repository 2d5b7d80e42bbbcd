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

private:
    QToolBar *m_toolBar;
};

} // namespace norva::ui
