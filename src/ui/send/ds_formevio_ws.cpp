#include "ds_formevio_ws.h"

#include "envio_ds.h"
#include "ui_ds_formevio_ws.h"

#include <ui/guardo.h>

#include <common/combo_items.h>
#include <common/list_row.h>
#include <common/settings.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/list_fill.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>
#include <model/escribo.h>

#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

using common::TListItemEx;

// Positions of the list's columns.
enum Columna { colNumero, colNroDs, colOperacion, colTipoEnvio, colMensaje, colResultado };

const QString kSeccion = QStringLiteral("DS");
const QString kClaveDeclarante = QStringLiteral("DECLARANTEENVIO");

} // namespace

Tdsenviows::Tdsenviows(const send::FuentesEnvio &fuentes, const model::ds_tipos_operacion &tiposOperacion,
                       QWidget *parent)
    : QDialog(parent)
    , PopupMenu1(new QMenu(this))
    , ui(std::make_unique<Ui::Tdsenviows>())
    , m_fuentes(fuentes)
    , m_tiposOperacion(tiposOperacion)
{
    ui->setupUi(this);

    common::TListViewEx *lista = ui->Lista;
    lista->AddColumn(QStringLiteral("Numero"), 150);
    lista->AddColumn(QStringLiteral("Nro DS"), 80, common::ctNumber, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Operacion"), 120);
    lista->AddColumn(QStringLiteral("Tipo Envio"), 120);
    lista->AddColumn(QStringLiteral("Mensaje"), 100);
    lista->AddColumn(QStringLiteral("Resultado"), 250);
    lista->setCheckboxes(true);
    lista->setColumnSorted(true);
    lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setRootIsDecorated(false);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->Marcarcomoenviado1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ui->Marcartodos1);
    PopupMenu1->addAction(ui->Desmarcartodos1);
    PopupMenu1->addAction(ui->Marcarseleccionados1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ui->Quitardelista1);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ui->Lista->viewport()->mapToGlobal(pos)); });
    connect(ui->Marcarcomoenviado1, &QAction::triggered, this, &Tdsenviows::Marcarcomoenviado1Click);
    connect(ui->Marcartodos1, &QAction::triggered, this, [this] { marcar_items(true); });
    connect(ui->Desmarcartodos1, &QAction::triggered, this, [this] { marcar_items(false); });
    connect(ui->Marcarseleccionados1, &QAction::triggered, this,
            [this] { common::CheckSelectedItems(ui->Lista, true); });
    // "Quitar de lista" has no action.

    connect(ui->declarantes, &QComboBox::activated, this, &Tdsenviows::listo_envios);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tdsenviows::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the declarants, the last one used, its list.
    common::ComboItems declarantes;
    m_fuentes.declarantes.cargo_combo(declarantes);
    if (declarantes.count() != 1) {
        const QString ultimo = common::ReadIniSetting(QString(), kSeccion, kClaveDeclarante);
        declarantes.setCurrentIndex(int(declarantes.texts().indexOf(ultimo)));
    }
    common::fillComboBox(ui->declarantes, declarantes);
    listo_envios();
}

Tdsenviows::~Tdsenviows() = default;

void Tdsenviows::listo_envios()
{
    QList<common::ListRow> filas;
    m_fuentes.ds.cargo_lista_envios(filas, ui->declarantes->currentText(), m_tiposOperacion);
    common::fillListView(ui->Lista, filas);
}

void Tdsenviows::marcar_items(bool marcar)
{
    common::CheckAllItems(ui->Lista, marcar);
}

void Tdsenviows::BitBtn1Click()
{
    const QString declarante = ui->declarantes->currentText();
    common::WriteIniSetting(QString(), kSeccion, kClaveDeclarante, declarante);
    // One run per opening of the dialog, unless it stops at the pass phrase.
    ui->BitBtn1->setEnabled(false);

    common::TListViewEx *lista = ui->Lista;
    QList<TListItemEx *> marcadas;
    QStringList numeros;
    for (int i = 0; i < lista->ItemCount(); ++i) {
        TListItemEx *item = lista->Item(i);
        if (item->Checked()) {
            marcadas << item;
            numeros << item->Caption();
        }
    }

    send::EnvioDs envio(m_fuentes);
    ui->barra->setValue(0);
    envio.alAvanzar = [this, &marcadas](int i, const send::FilaEnvio &fila) {
        TListItemEx *item = marcadas.at(i);
        item->setText(colResultado, fila.resultado);
        // The column cuts a long text: the cell offers it whole on hover and to a screen reader.
        item->setToolTip(colResultado, fila.textoEntero());
        item->setData(colResultado, Qt::AccessibleDescriptionRole, fila.textoEntero());
        if (fila.nroDs >= 0)
            item->setText(colNroDs, model::ds_mensaje::R(fila.nroDs, 8));
        ui->barra->setValue(int((i + 1) * 100 / marcadas.size()));
    };
    bool sinClave = false;
    // Each row shows what became of its DS; a failure of the run itself is told here.
    guardo([&] { envio.enviar(declarante, numeros, &sinClave); });
    // Nothing was sent for want of the pass phrase: the user may try again.
    if (sinClave)
        ui->BitBtn1->setEnabled(true);
}

void Tdsenviows::Marcarcomoenviado1Click()
{
    common::TListViewEx *lista = ui->Lista;
    ui->barra->setValue(0);
    const int total = lista->ItemCount();
    QString marcada;
    {
        const auto barraEnCero = qScopeGuard([this] { ui->barra->setValue(0); });
        // Every checked DS or none: one that another workstation holds leaves
        // the others in the list too. SQLite's commit waits for another
        // workstation's reads of the file, which holds every DS: told by the
        // last one marked.
        guardo([&] {
            model::escribo(m_fuentes.ds.conexion(), model::TrabajoOcupado::Ds, marcada, [&] {
                for (int i = 0; i < total; ++i) {
                    TListItemEx *item = lista->Item(i);
                    if (item->Checked()) {
                        marcada = item->Caption();
                        m_fuentes.ds.seteo_estado(item->ImageIndex(), 3, marcada);
                    }
                    ui->barra->setValue(i * 100 / total);
                }
            });
        });
    }
    listo_envios();
}

} // namespace norva::ui
