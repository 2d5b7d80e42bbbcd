#pragma once

#include "linea_checks.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class Tds_frmlinea;
}

namespace norva::model {
class consignatario;
class ds_cabezal;
class ds_linea;
class lugares;
} // namespace norva::model

namespace norva::ui {

namespace ds {
struct CatalogosDs;
}

// The dialog in which the user edits one goods line of the current DS and
// its associations with manifest bill lines and stock movements. "Aceptar"
// checks the controls and writes them into the line; "Cancelar" leaves the
// line with the values and associations it had when cargo_form ran, and the
// DS's containers and the other lines' container links as they were then.
// Consignees are looked up by name in consignatarios; a typed place becomes a
// reference of lugares.
class Tds_frmlinea : public QDialog
{
    Q_OBJECT

public:
    // linea: owned by ds. alta: a new line, or a line of a DS without customs
    // number: "Aceptar" marks it "A", else "M".
    Tds_frmlinea(model::ds_cabezal &ds, model::ds_linea &linea, bool alta, const ds::CatalogosDs &catalogos,
                 model::consignatario &consignatarios, model::lugares &lugares, QWidget *parent = nullptr);
    ~Tds_frmlinea() override;

    // Fills the controls from the line.
    void cargo_form();
    // The association list, and the package and weight sums when there are associations.
    void cargo_asociaciones();

    void accept() override;
    void reject() override;

    bool alta() const { return m_alta; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tipo_bultoChange();
    void cod_bultoChange();
    void marcasDblClick();
    void DesdeConocimiento1Click();
    void DesdeStock1Click();
    void Modificar1Click();
    void Eliminar1Click();
    void marcoAsociacion(const QString &letra);
    // "Nuevo" beside a place: a new place reference; the three place combos
    // take the refreshed list, elegido the new place, the others what they showed.
    void nuevoLugar(QComboBox *elegido);
    // The association list's selected row; -1 when none.
    int filaElegida() const;
    void muestroMenu(const QPoint &pos);

    std::unique_ptr<Ui::Tds_frmlinea> ui;
    model::ds_cabezal &m_ds;
    model::ds_linea &m_linea;
    bool m_alta;
    const ds::CatalogosDs &m_catalogos;
    model::consignatario &m_consignatarios;
    model::lugares &m_lugares;
    std::optional<ds::CopiaLinea> m_copia;
    std::optional<ds::CopiaContenedores> m_copiaContenedores;
};

} // namespace norva::ui
