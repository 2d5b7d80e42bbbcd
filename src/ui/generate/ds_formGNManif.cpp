/*
 * Dialog for one manifest row to generate from: transport, manifest, date, bill, line, warehouse
 * and two places. cargo shows an existing row, cargo_form readies the dialog for another one, and
 * fila returns what the controls hold. The rows carry the texts shown; accept turns the transport
 * and warehouse names into codes just for the checks. The last accepted transport and warehouse
 * are kept in the settings and offered when the dialog is next built.
 */
#include "ds_formGNManif.h"

#include "ui_ds_formGNManif.h"

#include <common/clock.h>
#include <common/combo_items.h>
#include <common/presenter.h>
#include <common/settings.h>
#include <common/widgets/combo_fill.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/tipo_transp.h>
#include <ui/master/nuevo_lugar.h>
#include <ui/muestro_rechazo.h>

#include <QDate>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

// The constructor reads these settings and accept writes them, as the names shown in the lists and
// not as codes.
const QString seccion = QStringLiteral("DEFECTO");
const QString claveTransporte = QStringLiteral("TIPO_TRANSP");
const QString claveRecinto = QStringLiteral("RECINTO");

void elijo(QComboBox *combo, const QString &texto)
{
    const QSignalBlocker bloqueo(combo);
    // A text that is not in the list gives index -1, which leaves the combo with no selection
    // instead of keeping the previous one.
    combo->setCurrentIndex(combo->findText(texto));
}

} // namespace

Tds_frmGNManif::Tds_frmGNManif(const model::deposito &depositos, const model::tipo_transp &transportes,
                               model::lugares &lugares, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_frmGNManif>())
    , m_depositos(depositos)
    , m_transportes(transportes)
    , m_lugares(lugares)
{
    ui->setupUi(this);
    ui->nro_manif->setMaxLength(8);
    ui->nro_conoc->setMaxLength(4);
    ui->linea->setMaxLength(4);
    ui->fecha->setInputMask(QStringLiteral("00/00/0000;_"));

    common::ComboItems items;
    m_depositos.cargo_combo(items, 0, 0);
    items.sort();
    common::fillComboBox(ui->dep_entr, items);
    items = {};
    m_transportes.cargo_combo(items);
    common::fillComboBox(ui->tipo_trans, items);
    items = {};
    m_lugares.cargo_combo(items);
    items.sort();
    for (QComboBox *lugar : {ui->destino, ui->descarga})
        common::fillComboBox(lugar, items);
    const QString transporte = common::ReadIniSetting(QString(), seccion, claveTransporte);
    if (!transporte.isEmpty())
        elijo(ui->tipo_trans, transporte);
    const QString recinto = common::ReadIniSetting(QString(), seccion, claveRecinto);
    if (!recinto.isEmpty())
        elijo(ui->dep_entr, recinto);
    // The date starts on 1 January of the current year; choosing a transport sets it again through
    // tipo_transChange.
    ui->fecha->setText(QDate(common::now().date().year(), 1, 1).toString(QStringLiteral("dd/MM/yyyy")));

    // textEdited comes only from the user's typing, so setText does not call this again. setText
    // also moves the cursor to the end, hence the saved position: without it, typing in the middle
    // of the text would jump.
    connect(ui->nro_conoc, &QLineEdit::textEdited, this, [this](const QString &texto) {
        const int cursor = ui->nro_conoc->cursorPosition();
        ui->nro_conoc->setText(texto.toUpper());
        ui->nro_conoc->setCursorPosition(cursor);
    });
    connect(ui->tipo_trans, &QComboBox::activated, this, &Tds_frmGNManif::tipo_transChange);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &Tds_frmGNManif::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &Tds_frmGNManif::SpeedButton2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_frmGNManif::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_frmGNManif::reject);
}

Tds_frmGNManif::~Tds_frmGNManif() = default;

void Tds_frmGNManif::cargo_form()
{
    // Only the bill and its line are cleared; the rest stays, so several bills of one manifest can
    // be entered without repeating it.
    ui->linea->clear();
    ui->nro_conoc->clear();
}

void Tds_frmGNManif::cargo(const generate::FilaManifiesto &f)
{
    elijo(ui->tipo_trans, f.tipoTransporte);
    ui->nro_manif->setText(f.manifiesto);
    ui->fecha->setText(f.arribo);
    ui->nro_conoc->setText(f.conoc);
    ui->linea->setText(f.linea);
    elijo(ui->dep_entr, f.deposito);
    elijo(ui->destino, f.destino);
    elijo(ui->descarga, f.descarga);
}

generate::FilaManifiesto Tds_frmGNManif::fila() const
{
    // The values are matched to the fields of FilaManifiesto by position, so this order must
    // follow the order of its declaration.
    return {ui->tipo_trans->currentText(), ui->nro_manif->text().trimmed(), ui->fecha->displayText(),
            ui->nro_conoc->text().trimmed(), ui->linea->text().trimmed(), ui->dep_entr->currentText(),
            ui->destino->currentText(), ui->descarga->currentText()};
}

void Tds_frmGNManif::tipo_transChange()
{
    const QDate hoy = common::now().date();
    // Transport code 4 takes today's date and the others 1 January: on 15/06/2024 that gives
    // 15/06/2024 or 01/01/2024. Choosing a transport replaces any date already typed.
    const bool terrestre = m_transportes.doy_codigo(ui->tipo_trans->currentText()) == 4;
    ui->fecha->setText((terrestre ? hoy : QDate(hoy.year(), 1, 1)).toString(QStringLiteral("dd/MM/yyyy")));
}

void Tds_frmGNManif::SpeedButton1Click()
{
    nuevoLugar(ui->destino);
}

void Tds_frmGNManif::SpeedButton2Click()
{
    nuevoLugar(ui->descarga);
}

void Tds_frmGNManif::nuevoLugar(QComboBox *elegido)
{
    // Both place lists are passed, not just the one being chosen from, because they offer the same
    // places.
    if (agregoLugar(m_lugares, this, elegido, {ui->destino, ui->descarga}, OrdenLugares::porTexto))
        elegido->setToolTip(elegido->currentText());
}

void Tds_frmGNManif::accept()
{
    generate::ManifiestoOk f;
    f.manifiesto = ui->nro_manif->text();
    f.tipoTransporte = m_transportes.doy_codigo(ui->tipo_trans->currentText());
    f.fecha = ui->fecha->displayText();
    f.conoc = ui->nro_conoc->text();
    f.linea = ui->linea->text();
    f.deposito = m_depositos.doy_codigo(ui->dep_entr->currentText());
    if (muestroRechazo(*this, generate::controloManifiesto(f)))
        return;
    // Stored only once the checks have passed, so a refused entry does not replace the remembered
    // defaults.
    common::WriteIniSetting(QString(), seccion, claveTransporte, ui->tipo_trans->currentText());
    common::WriteIniSetting(QString(), seccion, claveRecinto, ui->dep_entr->currentText());
    QDialog::accept();
}

} // namespace norva::ui
