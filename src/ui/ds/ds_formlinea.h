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
class ds_linea;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The dialog in which the user edits one goods line of the current DS and
// its associations with manifest bill lines and stock movements. "Aceptar"
// checks the controls and writes them into the line; "Cancelar" leaves the
// line with the values and associations it had when cargo_form ran, and the
// DS's containers and the other lines' container links as they were then.
class Tds_frmlinea : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_frmlinea(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tds_frmlinea() override;

    // Fills the controls from the line; the opener sets linea and alta first.
    void cargo_form();
    // The association list, and the package and weight sums when there are associations.
    void cargo_asociaciones();

    void accept() override;
    void reject() override;

    // The line being edited, owned by the current DS.
    model::ds_linea *linea = nullptr;
    // A new line, or a line of a DS without customs number: "Aceptar" marks it "A", else "M".
    bool alta = false;

    std::unique_ptr<Ui::Tds_frmlinea> ui;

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

    ObjetosCompartidos &m_objetos;
    std::optional<ds::CopiaLinea> m_copia;
    std::optional<ds::CopiaContenedores> m_copiaContenedores;
};

} // namespace norva::ui
