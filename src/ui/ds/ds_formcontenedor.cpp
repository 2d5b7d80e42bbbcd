/*
 * Lets the user type a new container or correct an existing one, and hands the result back as a
 * value. The constructor prepares the number mask, seal boxes and size list; cargo is called only
 * for an existing container; accept runs the checks, and contenedor collects what the controls
 * hold. Whether the number box is enabled is the record of new against existing: cargo disables it
 * and accept reads it back.
 */
#include "ds_formcontenedor.h"

#include "catalogos_ds.h"
#include "item_checks.h"
#include "ui_ds_formcontenedor.h"

#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <model/catalogs/tamano_cont.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/ds_cabezal.h>
#include <ui/muestro_rechazo.h>

namespace norva::ui {

namespace {

// Shown in the places of the number not yet typed.
const QLatin1Char blanco('_');

// Seal numbers are typed up to 12 characters, as the DS has always kept them.
constexpr int largoPrecinto = 12;

} // namespace

Tds_frmcontenedor::Tds_frmcontenedor(const model::ds_contenedores &contenedores, const ds::CatalogosDs &catalogos,
                                     QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_frmcontenedor>())
    , m_contenedores(contenedores)
    , m_catalogos(catalogos)
{
    ui->setupUi(this);
    // Owner code and category in capitals, six-digit serial, check digit (which may stay blank).
    ui->edtnumero->setInputMask(QStringLiteral(">AAAA-999999-0;") + blanco);
    for (QLineEdit *precinto : {ui->precinto1, ui->precinto2, ui->precinto3, ui->precinto4})
        precinto->setMaxLength(largoPrecinto);

    common::ComboItems tamanos;
    m_catalogos.tamano_cont.cargo_combo(tamanos);
    common::fillComboBox(ui->tamano, tamanos);

    connect(ui->OKBtn, &QPushButton::clicked, this, &Tds_frmcontenedor::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &Tds_frmcontenedor::reject);
}

Tds_frmcontenedor::~Tds_frmcontenedor() = default;

QString Tds_frmcontenedor::numero() const
{
    // displayText keeps the mask's separators and blanks, so the result has 13 characters whatever
    // was typed: with only "ABCD" entered it goes from "ABCD-______-_" to the same text with
    // spaces for the underscores.
    QString texto = ui->edtnumero->displayText();
    texto.replace(blanco, QLatin1Char(' '));
    return texto;
}

void Tds_frmcontenedor::cargo(const ds::ContenedorEditado &c)
{
    ui->edtnumero->setText(c.numero);
    ui->edtnumero->setEnabled(false);
    // A name that is not in the list gives -1, which leaves no size selected, and accept then
    // reports tamanoElegido as false.
    ui->tamano->setCurrentIndex(ui->tamano->findText(m_catalogos.TTipo_contenedor.doy_nombre(c.tamano),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive));
    QLineEdit *const precintos[] = {ui->precinto1, ui->precinto2, ui->precinto3, ui->precinto4};
    // Bounded by both the four boxes and the list received, so a shorter list leaves the remaining
    // boxes untouched.
    for (int i = 0; i < 4 && i < c.precintos.size(); ++i)
        precintos[i]->setText(c.precintos.at(i));
}

ds::ContenedorEditado Tds_frmcontenedor::contenedor() const
{
    ds::ContenedorEditado c;
    c.numero = numero();
    c.tamano = m_catalogos.TTipo_contenedor.doy_codigo(ui->tamano->currentText());
    c.precintos = {ui->precinto1->text(), ui->precinto2->text(), ui->precinto3->text(), ui->precinto4->text()};
    c.bultos = ui->bultos->text();
    c.peso = ui->peso->text();
    return c;
}

void Tds_frmcontenedor::accept()
{
    ds::ContenedorOk f;
    f.numero = numero();
    f.nuevo = ui->edtnumero->isEnabled();
    f.tamanoElegido = ui->tamano->currentIndex() >= 0;
    const model::ds_contenedores &contenedores = m_contenedores;
    // The confirmation and the duplicate lookup go in as callbacks, so the check itself needs
    // neither this dialog nor the container list.
    if (!muestroRechazo(*this, ds::controloContenedor(
                                   f, [](const QString &pregunta) { return common::AskConfirm(pregunta); },
                                   [&contenedores](const QString &num) { return contenedores.esta_contenedor(num); })))
        QDialog::accept();
}

} // namespace norva::ui
