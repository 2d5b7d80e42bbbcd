#pragma once

#include <ui/ventana_ocupada.h>

#include <QDialog>
#include <QString>

#include <memory>

class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TDS;
}

namespace norva::common {
class TListViewEx;
}

namespace norva::model {
class config_ds;
class consignatario;
class ds_cabezal;
class ds_declarantes;
struct ds_linea_datos;
class lugares;
} // namespace norva::model

namespace norva::ui {

namespace ds {
struct CatalogosDs;
struct EncabezadoForm;
} // namespace ds

// The window in which the user edits the current DS (the shared DS header):
// its header at the top, its lines, containers and documents on three tabs.
// "Aceptar" checks the header, copies it back into the DS and saves it.
// Consignees and places are the catalogs the lines look up by name and add
// typed places to; the declarants and the configuration fill the header.
// While "Validar Lineas" walks the lines of the current DS the window does not
// close: closed, its caller could clear or reload that DS under the check.
class TDS : public DialogoOcupable
{
    Q_OBJECT

public:
    TDS(model::ds_cabezal &ds, const ds::CatalogosDs &catalogos, model::consignatario &consignatarios,
        model::lugares &lugares, model::ds_declarantes &declarantes, model::config_ds &config,
        QWidget *parent = nullptr);
    ~TDS() override;

    // Shows the current DS in the controls.
    void cargo_form(bool restaura);

    // The handlers a caller runs itself after selecting another operation
    // type or customs office from code.
    void tipoChange();
    void aduanasChange();
    // Select by name from code, running no handler.
    void seleccionoTipo(const QString &nombre);
    void seleccionoAduana(const QString &nombre);

    // Refill the lists from the current DS; listo_lineas also refills the containers.
    void listo_lineas();
    void listo_contenedores();
    // Marks and selects row itemIndice of the lines; the other rows lose the mark.
    void marcoLinea(int itemIndice);

public Q_SLOTS:
    // Stores the trimmed transaction number of the field for the current DS
    // at once; no control of the window runs it.
    void btnGuaradarIdTransaccionClick();

private:
    void FormCreate();
    void depositosChange();
    void cod_depoChange();
    void tipomodificacionChange();
    void clienteChange();
    void botonOkClick();

    // A click on a line marks it; the selection stays as the view made it.
    void lineasClick(QTreeWidgetItem *item);
    // Image 1 on row itemIndice, 0 on the others, and that row scrolled into view.
    void marcoImagen(int itemIndice);
    // Lines pop-up.
    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    void Pegar1Click();
    void PaisdeDestino1Click();
    // "Lugar de Descarga" / "Lugar de Destino": the place chosen goes to every selected line.
    void lugarDeLineas(QString model::ds_linea_datos::*lugar);
    void marcoComo(const QString &letra);
    // Containers pop-up.
    void AsignaraTodaslasMercaderias1Click();
    void VerAsociaciones1Click();
    void Modificardatos1Click();
    void DesasociaryElminar1Click();
    // Documents pop-up.
    void Agregar2Click();
    void Modificar2Click();
    void Eliminar2Click();
    // Bottom bar.
    void SpeedButton2Click();
    void SpeedButton1Click();
    void btnExcelClick();
    void boton_errorClick();

    void preparoMenus();
    // Selected rows in row order; -1 / empty without a selection.
    static int filaElegida(const common::TListViewEx *lista);
    static QList<int> filasElegidas(const common::TListViewEx *lista);

    void listo_documentos();
    void guardo_clips();
    void cargo_clips();

    void preparoListas();
    void llenoDepositos(int aduana);
    void llenoTipos();
    ds::EncabezadoForm leoEncabezado() const;

    std::unique_ptr<Ui::TDS> ui;
    model::ds_cabezal &m_ds;
    const ds::CatalogosDs &m_catalogos;
    model::consignatario &m_consignatarios;
    model::lugares &m_lugares;
    model::ds_declarantes &m_declarantes;
    model::config_ds &m_config;
    QMenu *m_popupLineas = nullptr;
    QMenu *m_popContenedores = nullptr;
    QMenu *m_popDocumentos = nullptr;
    // The pinned declarant, applied once the declarant list is filled.
    QString m_clipDeclarante;
};

} // namespace norva::ui
