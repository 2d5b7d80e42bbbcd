/*
 * Edits one document of the DS through controls filled from the model. The constructor sets the
 * limits and loads the kinds, cargo_form then shows the document, and accept writes it back once
 * the check passes. Kind names and kind codes sit in two combos that follow each other through the
 * catalog, with signals blocked while one sets the other. Cancelling writes nothing into the
 * document.
 */
#include "ds_formDoc.h"

#include "item_checks.h"
#include "ui_ds_formDoc.h"

#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/certif_dna.h>
#include <model/ds_cabezal.h>
#include <model/ds_esquema.h>
#include <ui/muestro_rechazo.h>

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

// An int holds nine digits.
constexpr int digitosImagen = 9;

} // namespace

TfrmDSDoc::TfrmDSDoc(model::ds_documento &doc, const model::ds_lineas &lineas, const model::certif_dna &clases,
                     QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmDSDoc>())
    , m_doc(doc)
    , m_lineas(lineas)
    , m_clases(clases)
{
    ui->setupUi(this);
    ui->numero->setMaxLength(model::esquema::anchoNumDocumento);
    // The edit aligns the number right itself: blanks padded into the text
    // would fill it and leave no room for what the user types.
    ui->imagen->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The largest entry, 999999999, is below the int limit of 2147483647, so toInt in accept
    // cannot overflow.
    ui->imagen->setMaxLength(digitosImagen);
    ui->imagen->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digitosImagen)), ui->imagen));

    common::ComboItems nombres;
    common::ComboItems codigos;
    m_clases.cargo_combo(nombres, &codigos, 0, QStringLiteral("I"));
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
        ui->lineas->addItems(ds::lineasDocumento(m_lineas.Count()));
        // The combo position is the line number itself, 0 being the DS as a whole. A line number
        // outside the list selects nothing, so the user has to choose one before accept goes
        // through.
        ui->lineas->setCurrentIndex(m_doc.linea >= 0 && m_doc.linea < ui->lineas->count() ? m_doc.linea : -1);
    }
    {
        const QSignalBlocker bloqueo(ui->codigos);
        common::ComboSelectText(m_doc.CodigoDocumento, ui->codigos);
    }
    // Selecting the code above does not run this slot, as activated comes only from the user, so
    // the name is brought in step here.
    codigosChange();
    ui->numero->setText(m_doc.NumeroDocumento);
    // No image number yet shows blank, so what the user types is the whole number.
    ui->imagen->setText(m_doc.NumeroImagen == 0 ? QString() : QString::number(m_doc.NumeroImagen));
}

void TfrmDSDoc::codigosChange()
{
    const QSignalBlocker bloqueo(ui->tipo);
    common::ComboSelectText(m_clases.doy_nombre(ui->codigos->currentText()), ui->tipo);
}

void TfrmDSDoc::tipoChange()
{
    const QSignalBlocker bloqueo(ui->codigos);
    common::ComboSelectText(m_clases.doy_codigo(ui->tipo->currentText()), ui->codigos);
}

void TfrmDSDoc::accept()
{
    // The check comes before the first write, so a refused dialog stays open with the document
    // unchanged.
    if (muestroRechazo(*this, ds::controloDocumento(ui->lineas->currentIndex(), ui->tipo->currentIndex() >= 0)))
        return;
    m_doc.linea = ui->lineas->currentIndex();
    // The code is looked up from the chosen name; the code combo itself is not read.
    m_doc.CodigoDocumento = m_clases.doy_codigo(ui->tipo->currentText());
    m_doc.NumeroDocumento = ui->numero->text();
    // A blank field converts to 0, the value cargo_form shows as blank.
    m_doc.NumeroImagen = ui->imagen->text().trimmed().toInt();
    if (m_doc.TipoReg.isEmpty())
        m_doc.TipoReg = QStringLiteral("A");
    QDialog::accept();
}

} // namespace norva::ui
