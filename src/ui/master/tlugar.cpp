/*
 * Records a user's own code for a place picked by country and name. The choices cascade: a country
 * refills the place list, and a place puts its external code in the edit, where the user can
 * change it. accept turns the two chosen texts into the place's code and name and stores them with
 * the typed code, which callers then read through codigo().
 */
#include "tlugar.h"

#include "master_checks.h"
#include "master_widgets.h"
#include "ui_tlugar.h"

#include <common/widgets/combo_fill.h>
#include <model/catalogs/lugares.h>
#include <model/tablas.h>
#include <ui/guardo.h>
#include <ui/muestro_rechazo.h>

#include <QSignalBlocker>

namespace norva::ui {

Tlugar::Tlugar(model::lugares &lugares, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tlugar>())
    , m_lugares(lugares)
{
    ui->setupUi(this);
    ui->codigo->setMaxLength(model::tablas::ancho(model::tablas::ds000008, "codigo"));
    // This acts on typing alone: the code that lugaresChange sets goes in exactly as the catalogue
    // gives it.
    master::enMayusculas(ui->codigo);

    common::ComboItems paises;
    m_lugares.cargo_paises(paises);
    paises.sort();
    common::fillComboBox(ui->pais, paises);

    // activated is emitted for the user's choices and not for changes made in code, so filling or
    // resetting the lists does not run these handlers.
    connect(ui->pais, &QComboBox::activated, this, &Tlugar::paisChange);
    connect(ui->lugares, &QComboBox::activated, this, &Tlugar::lugaresChange);
    connect(ui->boton1, &QPushButton::clicked, this, &Tlugar::accept);
    connect(ui->boton2, &QPushButton::clicked, this, &Tlugar::reject);
}

Tlugar::~Tlugar() = default;

QString Tlugar::codigo() const
{
    return ui->codigo->text();
}

void Tlugar::showEvent(QShowEvent *event)
{
    // Opens blank; a later activation keeps what the user chose.
    if (!m_mostrado) {
        m_mostrado = true;
        const QSignalBlocker bloqueoPais(ui->pais);
        const QSignalBlocker bloqueoLugar(ui->lugares);
        ui->pais->setCurrentIndex(-1);
        ui->lugares->setCurrentIndex(-1);
        ui->codigo->clear();
    }
    QDialog::showEvent(event);
}

void Tlugar::paisChange()
{
    common::ComboItems lugares;
    m_lugares.cargo_lugar_por_pais(ui->pais->currentText(), lugares);
    lugares.sort();
    common::fillComboBox(ui->lugares, lugares);
}

void Tlugar::lugaresChange()
{
    ui->codigo->setText(m_lugares.doy_cod_externo(ui->pais->currentText(), ui->lugares->currentText()));
}

void Tlugar::accept()
{
    // The lookups below go by the texts of both lists, so a place has to be selected first.
    if (muestroRechazo(*this, master::controloLugar(ui->lugares->currentIndex() >= 0)))
        return;
    model::lugares &l = m_lugares;
    const QString lugar = l.doy_cod_por_nombre(ui->pais->currentText(), ui->lugares->currentText());
    // The code is split into its first two and last three characters: UYMVD gives UY and MVD.
    const QString nombre = l.doy_nombre(lugar.left(2), lugar.right(3));
    if (!guardo([&] { l.altaLugar(ui->codigo->text(), lugar, nombre); }))
        return;
    QDialog::accept();
}

} // namespace norva::ui
