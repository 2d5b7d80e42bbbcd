#pragma once

#include "linea_checks.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Tds_frmstock;
}

namespace norva::model {
class ds_asociacion;
class ds_cabezal;
class ds_contenedor_asoc;
} // namespace norva::model

namespace norva::ui {

namespace ds {
struct CatalogosDs;
}

// The dialog in which the user edits an association of a goods line with a
// stock movement of a bonded warehouse, and the containers it uses. The
// container commands act on the DS at once; the association's own fields
// change only on "Aceptar".
class Tds_frmstock : public QDialog
{
    Q_OBJECT

public:
    // item: the association edited, owned by a line of ds.
    Tds_frmstock(model::ds_cabezal &ds, model::ds_asociacion &item, const ds::CatalogosDs &catalogos,
                 QWidget *parent = nullptr);
    ~Tds_frmstock() override;

    // Prepares the controls for a new association, starting at the item's warehouse.
    void cargo_form();
    // Shows an existing association's fields and its links.
    void cargo(const ds::StockForm &f);
    // The association's links whose container is in the DS.
    void cargar_lista();
    // Selects the warehouse with that code in depo and its code in coddepo;
    // none when it is not listed.
    void seleccionoDeposito(int codigo);

    void accept() override;

private:
    void depoChange();
    void coddepoChange();
    void Agregar2Click();
    void Nuevo1Click();
    void marco(const QString &letra);
    void Eliminado1Click();
    void Eliminar1Click();
    // The links of the selected rows, in row order.
    QList<model::ds_contenedor_asoc *> vinculosElegidos() const;

    std::unique_ptr<Ui::Tds_frmstock> ui;
    model::ds_cabezal &m_ds;
    model::ds_asociacion &m_item;
    const ds::CatalogosDs &m_catalogos;
};

} // namespace norva::ui
