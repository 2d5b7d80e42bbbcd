#pragma once

#include "generacion.h"

#include <ui/ventana_ocupada.h>

#include <QDialog>
#include <QStringList>

#include <memory>

class QMenu;

namespace Ui {
class Tds_formGenerar;
}

namespace norva::model {
class aduanas;
}

namespace norva::ui {

// "Generar NORVA por Stock": a list of stock movements, each fetched from the
// stock lookup service and turned into a line of ds. The dialog closes with OK
// when every movement became a line; the DS stays unsaved for the DS window.
// While a run waits for the service the dialog does not close.
class Tds_formGenerar : public DialogoOcupable
{
    Q_OBJECT

public:
    // ds is the DS built, from what fuentes offers; aduanas names the offices.
    Tds_formGenerar(model::ds_cabezal &ds, const generate::Fuentes &fuentes, const model::aduanas &aduanas,
                    QWidget *parent = nullptr);
    ~Tds_formGenerar() override;

    void aduanasChange();
    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    // Movements from the clipboard's text, TAB-separated.
    void Pegar1Click();
    void generarClick();

    bool correspondeContenedor(const QString &numero) const;
    bool esta_movimiento(const QString &deposito, const QString &movimiento, const QString &ano) const;

    void agregoMovimiento(const generate::Movimiento &movimiento);
    QList<generate::Movimiento> movimientos() const;

    // Container numbers the generated DS keeps; empty keeps every one.
    QStringList listaContenedores;

    QMenu *PopupMenu1 = nullptr;

private:
    void habilitoAduanas();

    std::unique_ptr<Ui::Tds_formGenerar> ui;
    model::ds_cabezal &m_ds;
    generate::Fuentes m_fuentes;
    const model::aduanas &m_aduanas;
};

} // namespace norva::ui
