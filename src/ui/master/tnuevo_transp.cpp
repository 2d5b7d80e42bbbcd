/*
 * Enters a new carrier or changes an existing one with the same controls. For a change,
 * cargoTransportista must be called once the shared object is loaded and before the dialog runs;
 * it fills the controls and locks the name. accept follows one path for both uses: check, copy the
 * controls into the shared object, save.
 */
#include "tnuevo_transp.h"

#include "master_checks.h"
#include "master_widgets.h"
#include "ui_tnuevo_transp.h"

#include <common/widgets/combo_fill.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/tipo_doc.h>
#include <model/tablas.h>
#include <ui/guardo.h>
#include <ui/muestro_rechazo.h>

#include <QSignalBlocker>

namespace norva::ui {

using model::tablas::ancho;
using model::tablas::dua00062;

Tnuevo_transp::Tnuevo_transp(model::empresa_transportista &transportistas, const model::tipo_doc &tipos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tnuevo_transp>())
    , m_transportistas(transportistas)
    , m_tipos(tipos)
{
    ui->setupUi(this);
    ui->nombre->setMaxLength(ancho(dua00062, "nombre"));
    ui->direccion->setMaxLength(ancho(dua00062, "direccion"));
    ui->ruc->setMaxLength(ancho(dua00062, "ruc"));
    ui->mail->setMaxLength(ancho(dua00062, "mail"));
    master::enMayusculas(ui->nombre);
    master::enMayusculas(ui->direccion);

    common::ComboItems items;
    m_tipos.cargo_combo(items);
    common::fillComboBox(ui->tipo, items);

    connect(ui->ok, &QPushButton::clicked, this, &Tnuevo_transp::accept);
    connect(ui->cancelar, &QPushButton::clicked, this, &Tnuevo_transp::reject);
}

Tnuevo_transp::~Tnuevo_transp() = default;

void Tnuevo_transp::cargoTransportista()
{
    const model::empresa_transportista &t = m_transportistas;
    ui->nombre->setText(t.nombre);
    // Carriers are loaded and deleted by name, so a change must not alter it. A disabled edit
    // still returns its text, which accept reads as usual.
    ui->nombre->setEnabled(false);
    ui->direccion->setText(t.direccion);
    const QSignalBlocker bloqueo(ui->tipo);
    // The carrier holds a type code and the list shows names, so doy_nombre converts here and
    // doy_codigo converts back in accept. A name the list lacks gives -1, which accept reports as
    // no type chosen.
    ui->tipo->setCurrentIndex(ui->tipo->findText(m_tipos.doy_nombre(t.tipo_doc)));
    ui->ruc->setText(t.ruc);
    ui->mail->setText(t.mail);
}

void Tnuevo_transp::accept()
{
    master::TransportistaOk f;
    f.nombre = ui->nombre->text();
    f.tipoElegido = ui->tipo->currentIndex() >= 0;
    f.numero = ui->ruc->text();
    // The shared object has not been written yet, so a refusal leaves its fields as they were.
    if (muestroRechazo(*this, master::controloTransportista(f)))
        return;
    model::empresa_transportista &t = m_transportistas;
    t.nombre = ui->nombre->text();
    t.direccion = ui->direccion->text();
    t.tipo_doc = m_tipos.doy_codigo(ui->tipo->currentText());
    t.ruc = ui->ruc->text();
    t.mail = ui->mail->text();
    if (!guardo([&] { t.salvo(); }))
        return;
    QDialog::accept();
}

} // namespace norva::ui
