/*
 * Lets the user enter or edit one stock movement and hands it back as a generate::Movimiento. The
 * combos are filled once, in the constructor, with the warehouses of one office and the places;
 * cargo() then selects the values of an existing row. The warehouse is shown by name and by code
 * in two combos, and choosing in either selects its partner through the catalog. The caller reads
 * movimiento() after the dialog is accepted, which happens only when controloMovimiento finds
 * nothing to refuse.
 */
#include "ds_frmnuevomov.h"

#include "ui_ds_frmnuevomov.h"

#include <common/clock.h>
#include <common/combo_items.h>
#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/lugares.h>
#include <ui/master/nuevo_lugar.h>
#include <ui/muestro_rechazo.h>

#include <QSignalBlocker>

namespace norva::ui {

namespace {

void elijo(QComboBox *combo, const QString &texto)
{
    // With signals blocked, a choice made by code does not look like one made by the user. A text
    // that is not offered gives index -1, so the combo ends without a choice.
    const QSignalBlocker bloqueo(combo);
    combo->setCurrentIndex(combo->findText(texto));
}

} // namespace

Tds_nuevo_mov::Tds_nuevo_mov(int aduana, const model::deposito &depositos, model::lugares &lugares, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_nuevo_mov>())
    , m_depositos(depositos)
    , m_lugares(lugares)
{
    ui->setupUi(this);
    common::ComboItems items;
    m_depositos.cargo_combo(items, aduana, 0);
    items.sort();
    common::fillComboBox(ui->deposito, items);
    // Emptied before each reuse, so no combo can inherit the entries of the one before.
    items = {};
    m_depositos.cargo_combo_codigo(items, aduana, 0);
    items.sort();
    common::fillComboBox(ui->cod_Depo, items);
    items = {};
    m_lugares.cargo_combo(items);
    items.sort();
    for (QComboBox *lugar : {ui->destino, ui->descarga})
        common::fillComboBox(lugar, items);
    // The mask takes digits only, four of them, and shows "_" where one is missing.
    ui->ano_mov->setInputMask(QStringLiteral("9999;_"));
    ui->ano_mov->setText(QString::number(common::now().date().year()));

    connect(ui->deposito, &QComboBox::activated, this, &Tds_nuevo_mov::depositoChange);
    connect(ui->cod_Depo, &QComboBox::activated, this, &Tds_nuevo_mov::cod_DepoChange);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &Tds_nuevo_mov::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &Tds_nuevo_mov::SpeedButton2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_nuevo_mov::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_nuevo_mov::reject);
}

Tds_nuevo_mov::~Tds_nuevo_mov() = default;

void Tds_nuevo_mov::cargo(const generate::Movimiento &m)
{
    elijo(ui->deposito, m.deposito);
    // Must follow the choice of the name, because it derives the code from the name now shown.
    depositoChange();
    ui->nro_stock->setText(m.stock);
    // An empty year keeps the current year set by the constructor; Agregar1Click() relies on this.
    if (!m.ano.isEmpty())
        ui->ano_mov->setText(m.ano);
    elijo(ui->destino, m.destino);
    elijo(ui->descarga, m.descarga);
}

generate::Movimiento Tds_nuevo_mov::movimiento() const
{
    return {ui->deposito->currentText(), ui->nro_stock->text().trimmed(), ui->ano_mov->text(),
            ui->destino->currentText(), ui->descarga->currentText()};
}

void Tds_nuevo_mov::depositoChange()
{
    const int codigo = m_depositos.doy_codigo(ui->deposito->currentText());
    elijo(ui->cod_Depo, QString::number(codigo));
}

void Tds_nuevo_mov::cod_DepoChange()
{
    // Text that is no number becomes code 0 here, and a name that is not offered leaves the
    // warehouse without a choice.
    elijo(ui->deposito, m_depositos.doy_nombre(ui->cod_Depo->currentText().toInt()));
}

void Tds_nuevo_mov::SpeedButton1Click()
{
    nuevoLugar(ui->destino);
}

void Tds_nuevo_mov::SpeedButton2Click()
{
    nuevoLugar(ui->descarga);
}

void Tds_nuevo_mov::nuevoLugar(QComboBox *elegido)
{
    // Both combos are passed so that either can offer the new place; the tooltip is renewed only
    // when agregoLugar reports success.
    if (agregoLugar(m_lugares, this, elegido, {ui->destino, ui->descarga}, OrdenLugares::porTexto))
        elegido->setToolTip(elegido->currentText());
}

void Tds_nuevo_mov::accept()
{
    // The warehouse is judged by the index, so a combo without a choice counts as missing.
    const generate::MovimientoOk f{ui->deposito->currentIndex() >= 0, ui->nro_stock->text(), ui->ano_mov->text()};
    if (!muestroRechazo(*this, generate::controloMovimiento(f)))
        QDialog::accept();
}

} // namespace norva::ui
