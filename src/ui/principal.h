#pragma once

#include "ds/catalogos_ds.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TPrincipal;
}

namespace norva::model {
class config_ds;
}

namespace norva::ui {

struct ObjetosCompartidos;
class TDS;

// When the loaded configuration row has no place id, takes it from the first
// line of "casilla.dna" in the working folder and stores it. False when the
// row has none and there is no such file.
bool idlugarDeCasilla(model::config_ds &config);

// The program's main window: the tool bar and menus from which every other
// window opens. It works on the shared objects it is given, which outlive it.
// Each command makes its dialog, shows it modally and releases it.
class TPrincipal : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrincipal(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TPrincipal() override;

    // Loads the configuration row of the shared objects; an empty place id is
    // taken from the first line of "casilla.dna" in the working folder and stored.
    void cargo_config();

public Q_SLOTS:
    // Handlers no control names; each takes the steps of the command it copies.
    void ToolButton2Click();  // "Desde Stock"
    void ToolButton6Click();  // "Desde Manifiesto"
    void ToolButton7Click();  // "Imprimir"
    void ToolButton10Click(); // "Asociaciones"
    void ToolButton12Click(); // "Enviar Asoc."
    void ToolButton13Click(); // "Enviar WS"
    void ToolButton1Click() {}
    void MensaClick() {}
    void ToolButton3Click() {}

private:
    void Nueva1Click();
    void Abrir1Click();
    void Eliminar3Click();
    void Imprimir1Click();
    void Configuracion1Click();
    void ToolButton17Click();
    void ToolButton23Click();
    void ActualizarEstadosdelaDST1Click();
    void ToolButton19Click();
    void ToolButton21Click();
    void Acercade2Click();
    // Runs a dialog made for the command over objetos, as it is.
    template<typename Dialogo, typename... Objetos>
    void dialogo(const QString &descripcion, Objetos &...objetos);
    void SQL1Click();
    void Remoto1Click();

    // The browser limited to tipo_oper (empty for all); on OK the chosen DS is
    // loaded into the shared header. False when cancelled or no longer stored.
    bool elijoDs(const QString &tipo_oper);
    // The DS window over the shared header; antes runs on the window after
    // cargo_form, before it shows.
    void abroDs(const std::function<void(TDS &)> &antes = {});
    // Runs a command; a failure shows the system-error window with its detail.
    void comando(const QString &descripcion, const std::function<void()> &accion);

    std::unique_ptr<Ui::TPrincipal> ui;
    ObjetosCompartidos &m_objetos;
    // What the DS window and its dialogs look up, made once.
    const ds::CatalogosDs m_catalogosDs;
};

} // namespace norva::ui
