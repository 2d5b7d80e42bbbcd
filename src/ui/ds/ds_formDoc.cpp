#include "ds_formDoc.h"

#include "item_checks.h"
#include "ui_ds_formDoc.h"

#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/certif_dna.h>
#include <model/ds_cabezal.h>
#include <model/ds_esquema.h>
#include <ui/muestro_rechazo.h>
#include <ui/shared_objects.h>

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

// An int holds nine digits.
constexpr int digitosImagen = 9;

} // namespace

TfrmDSDoc::TfrmDSDoc(ObjetosCompartidos &objetos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmDSDoc>())
    , m_objetos(objetos)
{
    ui->setupUi(this);
    ui->numero->setMaxLength(model::esquema::anchoNumDocumento);
    // The edit aligns the number right itself: blanks padded into the text
    // would fill it and leave no room for what the user types.
    ui->imagen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->imagen->setMaxLength(digitosImagen);
    ui->imagen->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digitosImagen)), ui->imagen));

    common::ComboItems nombres;
    common::ComboItems codigos;
    m_objetos.certif_dna->cargo_combo(nombres, &codigos, 0, QStringLiteral("I"));
    common::fillComboBox(ui->tipo, nombres);
    common::fillComboBox(ui->codigos, codigos);

    connect(ui->codigos, &QComboBox::activated, this, &TfrmDSDoc::codigosChange);
    connect(ui->tipo, &QComboBox::activated, this, &TfrmDSDoc::tipoChange);
    connect(ui->botonOk, &QPushButton::clicked, this, &TfrmDSDoc::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TfrmDSDoc::reject);
}

TfrmDSDoc::~TfrmDSDoc() = default;

void TfrmDSDoc::cargo_form()
{
    {
        const QSignalBlocker bloqueo(ui->lineas);
        ui->lineas->clear();
        ui->lineas->addItems(ds::lineas_documento(m_objetos.ds_cabezal->lineas.Count()));
        ui->lineas->setCurrentIndex(doc->linea >= 0 && doc->linea < ui->lineas->count() ? doc->linea : -1);
    }
    {
        const QSignalBlocker bloqueo(ui->codigos);
        common::ComboSelectText(doc->CodigoDocumento, ui->codigos);
    }
    codigosChange();
    ui->numero->setText(doc->NumeroDocumento);
    // No image number yet shows blank, so what the user types is the whole number.
    ui->imagen->setText(doc->NumeroImagen == 0 ? QString() : QString::number(doc->NumeroImagen));
}

void TfrmDSDoc::codigosChange()
{
    const QSignalBlocker bloqueo(ui->tipo);
    common::ComboSelectText(m_objetos.certif_dna->doy_nombre(ui->codigos->currentText()), ui->tipo);
}

void TfrmDSDoc::tipoChange()
{
    const QSignalBlocker bloqueo(ui->codigos);
    common::ComboSelectText(m_objetos.certif_dna->doy_codigo(ui->tipo->currentText()), ui->codigos);
}

void TfrmDSDoc::accept()
{
    if (muestroRechazo(*this, ds::controlo_documento(ui->lineas->currentIndex(), ui->tipo->currentIndex() >= 0)))
        return;
    doc->linea = ui->lineas->currentIndex();
    doc->CodigoDocumento = m_objetos.certif_dna->doy_codigo(ui->tipo->currentText());
    doc->NumeroDocumento = ui->numero->text();
    doc->NumeroImagen = ui->imagen->text().trimmed().toInt();
    if (doc->TipoReg.isEmpty())
        doc->TipoReg = QStringLiteral("A");
    QDialog::accept();
}

} // namespace norva::ui
