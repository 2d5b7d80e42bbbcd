/*
 * Lists the associations waiting to be sent for the chosen declarant and sends them as one batch.
 * The list widget itself holds the working data: listo_envios fills it from the DS, filas() reads
 * the cells back, and BitBtn1Click hands those rows to envioAsociaciones and writes each result
 * into the row it came from. Cells are addressed by column number and results by row position, so
 * both orders must hold from the filling to the end of the send.
 */
#include "ds_formevio_aso.h"

#include "ui_ds_formevio_aso.h"

#include <common/combo_items.h>
#include <common/list_row.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/list_fill.h>
#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>

#include <QMenu>

namespace norva::ui {

namespace {

// These are list column indexes, so they must follow the order of the AddColumn calls in the
// constructor. Moving a column in one place only would make filas() read the wrong cell.
enum Columna { cNumero, cNroDst, cLineaDst, cOrden, cConoc, cLinea, cBultos, cOperacion, cResultado };

// Blank text, or text that is no whole number, gives 0, which is what toInt returns on failure.
int entero(const common::TListItemEx *item, int columna)
{
    return item->text(columna).trimmed().toInt();
}

} // namespace

Tdsenvio_aso::Tdsenvio_aso(const dst::EnvioAsoFuentes &fuentes, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tdsenvio_aso>())
    , m_fuentes(fuentes)
{
    ui->setupUi(this);
    common::TListViewEx *lista = ui->lista;
    lista->AddColumn(QStringLiteral("Numero"), 110);
    lista->AddColumn(QStringLiteral("Nro DST"), 80, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Linea Dst"), 60, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Orden"), 45, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Conoc"), 50, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Linea"), 50, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Bultos"), 100, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Operacion"), 143);
    lista->AddColumn(QStringLiteral("Resultado"), 200);
    lista->setCheckboxes(true);
    lista->setRootIsDecorated(false);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    // filas() reads the cells back as the data to send, so the user must not be able to type over
    // them.
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *pop = new QMenu(this);
    pop->addAction(QStringLiteral("Marcar todos"), this, &Tdsenvio_aso::Marcartodos1Click);
    pop->addAction(QStringLiteral("Desmarcar todos"), this, &Tdsenvio_aso::Desmarcartodos1Click);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view reports the position in its viewport's coordinates, so the viewport does the
    // mapping; mapping from the list would shift the menu by the header's height.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this, pop](const QPoint &pos) { pop->popup(ui->lista->viewport()->mapToGlobal(pos)); });

    connect(ui->declarantes, &QComboBox::activated, this, &Tdsenvio_aso::declarantesChange);
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, &Tdsenvio_aso::BitBtn1Click);
    connect(ui->BitBtn2, &QAbstractButton::clicked, this, &QDialog::reject);

    common::ComboItems items;
    m_fuentes.declarantes.cargo_combo(items);
    common::fillComboBox(ui->declarantes, items);
    // A single declarant leaves nothing to choose, so it is selected and listed at once. The
    // activated signal comes only from the user's own choice, hence the direct call to
    // listo_envios. With several declarants the list waits for that choice.
    if (ui->declarantes->count() == 1) {
        const QSignalBlocker blocker(ui->declarantes);
        ui->declarantes->setCurrentIndex(0);
        listo_envios();
    }
}

// Defined here because the header only forward declares Ui::Tdsenvio_aso, and unique_ptr needs the
// complete type to delete it.
Tdsenvio_aso::~Tdsenvio_aso() = default;

void Tdsenvio_aso::listo_envios()
{
    QList<common::ListRow> filas;
    m_fuentes.ds.cargo_lista_envios_asos(filas, ui->declarantes->currentText());
    common::fillListView(ui->lista, filas);
}

void Tdsenvio_aso::declarantesChange()
{
    listo_envios();
}

QList<dst::FilaAso> Tdsenvio_aso::filas() const
{
    QList<dst::FilaAso> filas;
    for (int i = 0; i < ui->lista->ItemCount(); ++i) {
        const common::TListItemEx *item = ui->lista->Item(i);
        dst::FilaAso f;
        // The image index of a row carries the id of its DS, so it cannot be given another use
        // without changing what is sent.
        f.id_ds = item->ImageIndex();
        f.numero = item->text(cNumero);
        f.nroDst = entero(item, cNroDst);
        f.lineaDst = entero(item, cLineaDst);
        f.orden = entero(item, cOrden);
        f.conoc = entero(item, cConoc);
        f.linea = entero(item, cLinea);
        f.bultos = item->text(cBultos).trimmed().toDouble();
        f.operacion = item->text(cOperacion);
        f.marcada = item->Checked();
        f.resultado = item->text(cResultado);
        filas.append(f);
    }
    return filas;
}

void Tdsenvio_aso::BitBtn1Click()
{
    // Disabled before the send and enabled again only when sinClave comes back true, so after any
    // other outcome this opening cannot post the rows a second time.
    ui->BitBtn1->setEnabled(false);
    QList<dst::FilaAso> filas = this->filas();
    bool sinClave = false;
    dst::envioAsociaciones(m_fuentes, ui->declarantes->currentText(), filas, &sinClave);
    // Nothing was sent for want of the pass phrase: the user may try again.
    if (sinClave)
        ui->BitBtn1->setEnabled(true);
    // filas() made one entry per item in list order, unchecked ones included, so index i is the
    // same row in both. The second bound covers a list that got shorter meanwhile.
    for (int i = 0; i < filas.size() && i < ui->lista->ItemCount(); ++i) {
        common::TListItemEx *item = ui->lista->Item(i);
        item->setText(cResultado, filas.at(i).resultado);
        // The column cuts a long text: the cell offers it whole on hover and to a screen reader.
        item->setToolTip(cResultado, filas.at(i).resultado);
        item->setData(cResultado, Qt::AccessibleDescriptionRole, filas.at(i).resultado);
    }
}

void Tdsenvio_aso::Marcartodos1Click()
{
    common::CheckAllItems(ui->lista, true);
}

void Tdsenvio_aso::Desmarcartodos1Click()
{
    common::CheckAllItems(ui->lista, false);
}

} // namespace norva::ui
