#include "principal.h"

#include "shared_objects.h"

#include <common/presenter.h>
#include <model/config_ds.h>

#include <QFile>
#include <QTextStream>

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace norva::ui {

TPrincipal::TPrincipal(ObjetosCompartidos &objetos, QWidget *parent)
    : QMainWindow(parent)
    , m_objetos(objetos)
    , m_toolBar(new QToolBar(this))
{
    setWindowTitle(QStringLiteral("Declaracion Simplificada de Movimientos "));
    setObjectName(QStringLiteral("Principal"));

    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(m_toolBar);

    statusBar()->setObjectName(QStringLiteral("status"));
    auto *panel = new QLabel(this);
    panel->setFixedWidth(50);
    statusBar()->addWidget(panel);

    auto *central = new QWidget(this);
    central->setMinimumSize(823, 421);
    setCentralWidget(central);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPrincipal::cargo_config()
{
    model::config_ds &config = *m_objetos.config_ds;
    config.cargo();
    if (!config.idlugar.isEmpty())
        return;
    QFile casilla(QStringLiteral("casilla.dna"));
    if (!casilla.open(QIODevice::ReadOnly | QIODevice::Text)) {
        common::ShowError(QStringLiteral("Id de casilla invalido. Definir en Configuracion"));
        return;
    }
    config.idlugar = QTextStream(&casilla).readLine();
    config.salvo();
}

} // namespace norva::ui
