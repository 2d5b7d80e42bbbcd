#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TDS;
}

namespace norva::ui {

struct ObjetosCompartidos;

namespace ds {
struct EncabezadoForm;
struct Rechazo;
} // namespace ds

// The window in which the user edits the current DS (the shared DS header):
// its header at the top, its lines, containers and documents on three tabs.
// "Aceptar" checks the header, copies it back into the DS and saves it.
class TDS : public QDialog
{
    Q_OBJECT

public:
    explicit TDS(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TDS() override;

    // Shows the current DS in the controls.
    void cargo_form(bool restaura);

    // The handlers a caller runs itself after selecting another operation
    // type or customs office from code.
    void tipoChange();
    void aduanasChange();

    // Refill the lists from the current DS; listo_lineas also refills the containers.
    void listo_lineas();
    void listo_contenedores();
    // Marks and selects row itemIndice of the lines; the other rows lose the mark.
    void marcoLinea(int itemIndice);

private:
    void FormCreate();
    void depositosChange();
    void cod_depoChange();
    void tipomodificacionChange();
    void clienteChange();
    void botonOkClick();

    void listo_documentos();
    void guardo_clips();
    void cargo_clips();

    void preparoListas();
    void llenoDepositos(int aduana);
    void llenoTipos();
    ds::EncabezadoForm leoEncabezado() const;
    void muestro(const ds::Rechazo &rechazo);

    std::unique_ptr<Ui::TDS> ui;
    ObjetosCompartidos &m_objetos;
    // The pinned declarant, applied once the declarant list is filled.
    QString m_clipDeclarante;
};

} // namespace norva::ui
