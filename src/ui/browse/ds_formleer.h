#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QMenu;

namespace Ui {
class Tdsleer_oper;
}

namespace norva::model {
class ds_cabezal;
class ds_tipos_operacion;
} // namespace norva::model

namespace norva::ui {

// The picker in which the user finds a stored DS by type, state, dates or
// numbers; on OK codigo holds its id and operacion its internal number.
class Tdsleer_oper : public QDialog
{
    Q_OBJECT

public:
    // ds lists the stored DSs; tipos names the operation types.
    Tdsleer_oper(model::ds_cabezal &ds, const model::ds_tipos_operacion &tipos, QWidget *parent = nullptr);
    ~Tdsleer_oper() override;

    // tipo_oper: the only operation type listed; empty for all.
    void cargo_form(const QString &tipo_oper);
    // Lists the DSs the filters select, newest first, and shows their count in the caption.
    void cargo_operaciones();

    QString operacion;
    int codigo = 0;

public Q_SLOTS:
    // Handlers no control is wired to. The two that copy the chosen row
    // (as copioElegida finds it) take its id too, so codigo always names the
    // DS of operacion; with no row they do nothing.
    void Lista1Click();    // enables Aceptar
    void Lista1DblClick(); // copies the row, ends with OK
    void listaClick();     // copies the row, enables Aceptar

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void numChange();
    void nro_dsChange();
    void OKClick();
    // Copies the selected row (else the row the focus is on) into operacion,
    // codigo and num; false when there is none.
    bool copioElegida();
    void Excel1Click();

    std::unique_ptr<Ui::Tdsleer_oper> ui;
    model::ds_cabezal &m_ds;
    const model::ds_tipos_operacion &m_tipos;
    QMenu *m_pop;
};

} // namespace norva::ui
