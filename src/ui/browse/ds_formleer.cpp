/*
 * Runs a dialog that lists stored DSs and lets the user pick one. cargo_form fills the type combo,
 * sets the default state and dates and calls cargo_operaciones, which reads the filter controls,
 * asks m_ds for the rows and fills lista. Typing in the two number boxes searches the rows already
 * listed; the query runs again on a combo choice, "Todas" or the search button. OK, a double-click
 * and Enter meet in OKClick, which takes the row through copioElegida into operacion and codigo
 * before it accepts, so a caller reads both once the dialog is accepted.
 */
#include "ds_formleer.h"

#include "ui_ds_formleer.h"

#include <ui/cursor_espera.h>

#include <common/celdas.h>
#include <common/clock.h>
#include <common/combo_items.h>
#include <common/widgets/celdas_loader.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/list_fill.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/tablas.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

using common::TListItemEx;

// Positions of the list's columns.
enum Columna { colOperacion, colTipo, colNumeroDs, colManifiesto, colFecha };

// A position in filtro, not a state: cargo_form selects it by index, so the combo's items must
// keep their order.
constexpr int kTodasLasDs = 5;
constexpr char kTodasLasOperaciones[] = "TODAS LAS OPERACIONES";

// One picture per DS state (0 to 7), picked by the row's ImageIndex.
QList<QIcon> imagenesEstado()
{
    // The position is the ImageIndex, so a colour must stay at its state's place; states 2 and 6
    // share one grey.
    static const QColor colores[] = {
        QColor(0xbd, 0xbd, 0xbd), // 0 being prepared
        QColor(0xff, 0xc1, 0x07), // 1 modified after numbering
        QColor(0x9e, 0x9e, 0x9e), // 2
        QColor(0x4c, 0xaf, 0x50), // 3 numbered
        QColor(0xe5, 0x39, 0x35), // 4 with errors
        QColor(0x1e, 0x88, 0xe5), // 5 sent
        QColor(0x9e, 0x9e, 0x9e), // 6
        QColor(0x2e, 0x7d, 0x32), // 7 DST fulfilled
    };
    QList<QIcon> imagenes;
    for (const QColor &color : colores) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(color.darker(140));
        painter.setBrush(color);
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        imagenes << QIcon(pixmap);
    }
    return imagenes;
}


} // namespace

Tdsleer_oper::Tdsleer_oper(model::ds_cabezal &ds, const model::ds_tipos_operacion &tipos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tdsleer_oper>())
    , m_ds(ds)
    , m_tipos(tipos)
    , m_pop(new QMenu(this))
{
    ui->setupUi(this);

    common::TListViewEx *lista = ui->lista;
    // The columns are added in the order of Columna, because nro_dsChange and Excel1Click address
    // them by those positions.
    lista->AddColumn(QStringLiteral("Operacion"), 180);
    lista->AddColumn(QStringLiteral("Tipo operacion"), 152);
    lista->AddColumn(QStringLiteral("Numero DS"), 96, common::ctNumber, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Manif. Destino"), 130);
    lista->AddColumn(QStringLiteral("Fecha Ingresado"), 110, common::ctDate);
    lista->setColumnSorted(true);
    lista->setSmallImages(imagenesEstado());
    lista->installEventFilter(this);

    // A longer text can match no internal number.
    ui->num->setMaxLength(model::tablas::ancho(model::tablas::ds000001, "numero"));

    m_pop->setObjectName(QStringLiteral("pop"));
    m_pop->addAction(ui->Excel1);
    // For a scroll area pos is in viewport coordinates, hence the mapping through viewport() and
    // not through the list itself, which would be off by the header's height.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pop->popup(ui->lista->viewport()->mapToGlobal(pos)); });
    connect(ui->Excel1, &QAction::triggered, this, &Tdsleer_oper::Excel1Click);

    // The type, the state, "Todas" and the search button refresh; dates and edits wait for them.
    connect(ui->todas, &QCheckBox::clicked, this, &Tdsleer_oper::cargo_operaciones);
    connect(ui->tipo, &QComboBox::activated, this, &Tdsleer_oper::cargo_operaciones);
    connect(ui->filtro, &QComboBox::activated, this, &Tdsleer_oper::cargo_operaciones);
    connect(ui->btnBuscar, &QPushButton::clicked, this, &Tdsleer_oper::cargo_operaciones);
    // textEdited fires for typing only, so the setText in copioElegida does not start a search in
    // numChange.
    connect(ui->num, &QLineEdit::textEdited, this, &Tdsleer_oper::numChange);
    connect(ui->nro_ds, &QLineEdit::textEdited, this, &Tdsleer_oper::nro_dsChange);

    connect(ui->OK, &QPushButton::clicked, this, &Tdsleer_oper::OKClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(lista, &QTreeWidget::itemDoubleClicked, this, &Tdsleer_oper::OKClick);
}

// Defined here, where ui_ds_formleer.h makes Ui::Tdsleer_oper complete; the unique_ptr could not
// delete the type while it is only forward-declared, as in the header.
Tdsleer_oper::~Tdsleer_oper() = default;

void Tdsleer_oper::cargo_form(const QString &tipo_oper)
{
    common::ComboItems tipos;
    m_tipos.cargo_combo_por_codigo(tipos, tipo_oper);
    // With no type given, the all-types entry goes after the types loaded and is the one selected;
    // with a type, the first loaded entry is selected, if there is one.
    if (tipo_oper.isEmpty()) {
        tipos.add(QString::fromLatin1(kTodasLasOperaciones));
        tipos.setCurrentIndex(tipos.count() - 1);
    } else if (!tipos.isEmpty()) {
        tipos.setCurrentIndex(0);
    }
    common::fillComboBox(ui->tipo, tipos);
    {
        const QSignalBlocker blocker(ui->filtro);
        ui->filtro->setCurrentIndex(kTodasLasDs);
    }
    const QDate hoy = common::now().date();
    ui->Desde->setDate(hoy.addDays(-30));
    ui->Hasta->setDate(hoy);
    cargo_operaciones();
}

void Tdsleer_oper::cargo_operaciones()
{
    const CursorEspera espera;
    // "TODAS LAS OPERACIONES" names no type, so its code is empty.
    const QString tipoOper = m_tipos.doy_codigo(ui->tipo->currentText());
    QList<common::ListRow> filas;
    m_ds.cargo_lista(filas, ui->todas->isChecked(), tipoOper, model::config_ds::doy_estado(ui->filtro->currentText()),
                     ui->Desde->date(), ui->Hasta->date(), ui->num->text(), ui->nro_ds->text());
    common::fillListView(ui->lista, filas);
    setWindowTitle(QStringLiteral("Leer Operacion (%1)").arg(ui->lista->ItemCount()));
}

void Tdsleer_oper::numChange()
{
    const QString texto = ui->num->text();
    common::TListViewEx *lista = ui->lista;
    for (int i = 0; i < lista->ItemCount(); ++i) {
        TListItemEx *item = lista->Item(i);
        // The first row whose caption begins with the text wins: with rows 7, 120 and 121, typing
        // 12 scrolls to 120. An empty text matches the first row, so OK is disabled then.
        if (item->Caption().startsWith(texto, Qt::CaseInsensitive)) {
            lista->scrollToItem(item);
            ui->OK->setEnabled(!texto.isEmpty());
            return;
        }
    }
}

void Tdsleer_oper::nro_dsChange()
{
    const QString texto = ui->nro_ds->text().trimmed();
    // An empty text is contained in every number, so without this return the search would match
    // all rows.
    if (texto.isEmpty())
        return;
    common::TListViewEx *lista = ui->lista;
    TListItemEx *contiene = nullptr;
    TListItemEx *igual = nullptr;
    for (int i = 0; i < lista->ItemCount(); ++i) {
        TListItemEx *item = lista->Item(i);
        const QString numero = item->text(colNumeroDs).trimmed();
        if (numero.contains(texto))
            contiene = item;
        if (numero == texto)
            igual = item;
    }
    if (igual) {
        lista->setFocus();
        lista->setCurrentItem(igual);
    }
    if (contiene)
        lista->scrollToItem(contiene);
}

bool Tdsleer_oper::copioElegida()
{
    // Tab puts the focus on a row without selecting it: the keyboard user
    // chooses the row the focus is on.
    const QList<QTreeWidgetItem *> elegidas = ui->lista->selectedItems();
    // The cast relies on lista holding TListItemEx rows. currentItem is null when no row is
    // current, and the cast keeps it null for the test below.
    const auto *item = static_cast<const TListItemEx *>(elegidas.isEmpty() ? ui->lista->currentItem()
                                                                           : elegidas.first());
    if (!item)
        return false;
    operacion = item->Caption();
    ui->num->setText(operacion);
    // The row carries the DS id in its StateIndex, so whoever fills the list must put it there.
    codigo = item->StateIndex();
    return true;
}

void Tdsleer_oper::OKClick()
{
    // With no row the dialog stays open, and operacion and codigo keep their values.
    if (!copioElegida())
        return;
    ui->OK->setEnabled(true);
    accept();
}

void Tdsleer_oper::Lista1Click()
{
    ui->OK->setEnabled(true);
}

void Tdsleer_oper::Lista1DblClick()
{
    if (copioElegida())
        accept();
}

void Tdsleer_oper::listaClick()
{
    if (copioElegida())
        ui->OK->setEnabled(true);
}

void Tdsleer_oper::Excel1Click()
{
    common::TCeldas celdas;
    common::CargoXListViewEx(celdas, *ui->lista, 0, 0);
    // Numbers and names stay text (leading zeros, long digit strings); the entry date becomes a date cell.
    for (int columna : {colOperacion, colTipo, colNumeroDs, colManifiesto})
        celdas.formatoPorColumna(columna, QStringLiteral("@"));
    celdas.MuestroPlanilla();
}

bool Tdsleer_oper::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row chooses it, as a double-click does.
    if (watched == ui->lista && event->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(event);
        // The keypad's Enter comes with KeypadModifier, which is masked out; Ctrl+Enter and the
        // like fall through to QDialog.
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)
            && (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            OKClick();
            // Consumed here, so the key does not also reach the dialog, which would press its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace norva::ui
