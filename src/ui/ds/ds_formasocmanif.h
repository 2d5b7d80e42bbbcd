#pragma once

#include "linea_checks.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Tds_formmanif;
}

class QTreeWidget;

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
// manifest bill line, and the containers it uses. The container commands act
// on the DS at once; the association's own fields change only on "Aceptar".
class Tds_formmanif : public QDialog
{
    Q_OBJECT

public:
    // item: the association edited, owned by a line of ds.
    Tds_formmanif(model::ds_cabezal &ds, model::ds_asociacion &item, const ds::CatalogosDs &catalogos,
                  QWidget *parent = nullptr);
    ~Tds_formmanif() override;

    // Prepares the controls for a new association.
    void cargo_form();
    // Shows an existing association's fields and its links.
    void cargo(const ds::ManifForm &f);
    // The association's links whose container is in the DS.
    void cargar_lista();
    // Selects the warehouse with that code in dep_entr; none when it is not listed.
    void seleccionoRecinto(int codigo);

    void accept() override;

private:
    void Agregar2Click();
    void Nuevo1Click();
    void marco(const QString &letra);
    void Eliminar1Click();
    void agregoFila(const model::ds_contenedor_asoc *vinculo);
    model::ds_contenedor_asoc *vinculoElegido() const;

    std::unique_ptr<Ui::Tds_formmanif> ui;
    model::ds_cabezal &m_ds;
    model::ds_asociacion &m_item;
    const ds::CatalogosDs &m_catalogos;
};

namespace detail {

// The container commands both association dialogs share. Each answers the
// link it added to item, or nullptr when the user gave none.
// "Agregar": a container of the DS not yet among the captions of lista.
model::ds_contenedor_asoc *agregoContenedorExistente(model::ds_cabezal &ds, QWidget *parent,
                                                     model::ds_asociacion &item, const QTreeWidget *lista);
// "Nuevo": a new container of the DS.
model::ds_contenedor_asoc *agregoContenedorNuevo(model::ds_cabezal &ds, const ds::CatalogosDs &catalogos,
                                                 QWidget *parent, model::ds_asociacion &item);
// The pop-up menu of a container list.
void muestroMenuContenedores(QTreeWidget *lista, const QPoint &pos, QAction *agregar, QAction *nuevo,
                             const QString &marcarComo, const QList<QAction *> &marcas, QAction *eliminar);

} // namespace detail

} // namespace norva::ui
