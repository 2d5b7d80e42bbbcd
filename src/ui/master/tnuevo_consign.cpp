/*
 * Takes a new consignee's name, document type and number, checks them and stores them through the
 * shared consignatario object. accept gathers the controls into a ConsignatarioOk and stops at a
 * refusal; after that it sets the object's fields and saves. The list shows types by name, so the
 * chosen one is turned into its code just before the save.
 */
#include "tnuevo_consign.h"

#include "master_checks.h"
#include "master_widgets.h"
#include "ui_tnuevo_consign.h"

#include <common/widgets/combo_fill.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/tipo_doc.h>
#include <model/tablas.h>
#include <ui/guardo.h>
#include <ui/muestro_rechazo.h>

#include <QSignalBlocker>

namespace norva::ui {

using model::tablas::ancho;
using model::tablas::dua00004;

Tnuevo_consign::Tnuevo_consign(model::consignatario &consignatarios, const model::tipo_doc &tipos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tnuevo_consign>())
    , m_consignatarios(consignatarios)
    , m_tipos(tipos)
{
    ui->setupUi(this);
    ui->nombre->setMaxLength(ancho(dua00004, "NOMBRE"));
    ui->ruc->setMaxLength(ancho(dua00004, "CODIGO"));
    master::enMayusculas(ui->nombre);

    common::ComboItems items;
    m_tipos.cargo_combo(items);
    common::fillComboBox(ui->tipo, items);

    connect(ui->ok, &QPushButton::clicked, this, &Tnuevo_consign::accept);
    connect(ui->cancelar, &QPushButton::clicked, this, &Tnuevo_consign::reject);
}

Tnuevo_consign::~Tnuevo_consign() = default;

void Tnuevo_consign::showEvent(QShowEvent *event)
{
    // The usual document is a RUC; proposed once, so a later activation keeps the user's choice.
    if (!m_mostrado) {
        m_mostrado = true;
        const QSignalBlocker bloqueo(ui->tipo);
        const int ruc = ui->tipo->findText(QStringLiteral("R.U.C."));
        // findText gives -1 when no type has exactly this name, and the list then keeps its
        // current choice.
        if (ruc >= 0)
            ui->tipo->setCurrentIndex(ruc);
    }
    QDialog::showEvent(event);
}

void Tnuevo_consign::accept()
{
    model::consignatario &c = m_consignatarios;
    master::ConsignatarioOk f;
    f.nombre = ui->nombre->text();
    f.tipoElegido = ui->tipo->currentIndex() >= 0;
    f.numero = ui->ruc->text();
    // The existence test calls cargo on the very object that is saved below, so its fields are
    // assigned after the checks and not before.
    if (muestroRechazo(*this, master::controloConsignatario(f, [&c](const QString &n) { return c.cargo(n); })))
        return;
    c.nombre = ui->nombre->text();
    c.nro_doc = ui->ruc->text();
    c.tipo_doc = m_tipos.doy_codigo(ui->tipo->currentText());
    // When the save fails the dialog stays open with the typed values, ready for another try.
    if (!guardo([&] { c.salvo(); }))
        return;
    QDialog::accept();
}

} // namespace norva::ui
