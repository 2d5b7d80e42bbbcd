#include "ds_formlinea.h"

#include "ds_formasocmanif.h"
#include "ds_formasocstock.h"
#include "ui_ds_formasocmanif.h"
#include "ui_ds_formasocstock.h"
#include "ui_ds_formlinea.h"

#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/bultos.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/tablas.h>
#include <ui/master/nuevo_lugar.h>
#include <ui/modal_runner.h>
#include <ui/shared_objects.h>

#include <QEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

void lleno(QComboBox *combo, common::ComboItems items, bool ordenado)
{
    if (ordenado)
        items.sort();
    common::fillComboBox(combo, items);
}

// Selects the item with the text; an editable combo shows a text it does not
// list as it is, so a stored value is not lost by opening the dialog.
void seleccionoTexto(QComboBox *combo, const QString &texto)
{
    const QSignalBlocker blocker(combo);
    common::ComboSelectText(texto, combo);
    if (combo->currentIndex() < 0 && combo->isEditable())
        combo->setEditText(texto);
}

} // namespace

Tds_frmlinea::Tds_frmlinea(ObjetosCompartidos &objetos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_frmlinea>())
    , m_objetos(objetos)
{
    ui->setupUi(this);
    ui->descripcion->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "Descripcion"));
    ui->marcas->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "MARCAS"));
    ui->ncm->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "YMDDPARARA"));
    ui->consignatario->lineEdit()->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "NbCons"));
    // A typed place is kept as a reference of its own width.
    for (QComboBox *lugar : {ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga})
        lugar->lineEdit()->setMaxLength(model::tablas::ancho(model::tablas::ds000008, "codigo"));
    for (QComboBox *combo : {ui->consignatario, ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga})
        combo->setInsertPolicy(QComboBox::NoInsert);
    ui->asociaciones->setColumnWidth(0, 110);
    ui->asociaciones->setColumnWidth(1, 110);
    ui->asociaciones->setColumnWidth(2, 150);

    common::ComboItems items;
    m_objetos.Tmonedas->cargo_combo(items);
    lleno(ui->moneda, items, true);
    m_objetos.TPaises->cargo_combo(items);
    lleno(ui->pais_destino, items, true);
    m_objetos.bultos->cargo_combo_nombre(items);
    lleno(ui->tipo_bulto, items, true);
    m_objetos.bultos->cargo_combo_codigo(items);
    lleno(ui->cod_bulto, items, true);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_frmlinea::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_frmlinea::reject);
    connect(ui->tipo_bulto, &QComboBox::activated, this, &Tds_frmlinea::tipo_bultoChange);
    connect(ui->cod_bulto, &QComboBox::activated, this, &Tds_frmlinea::cod_bultoChange);
    ui->marcas->installEventFilter(this);
    connect(ui->DesdeConocimiento1, &QAction::triggered, this, &Tds_frmlinea::DesdeConocimiento1Click);
    connect(ui->DesdeStock1, &QAction::triggered, this, &Tds_frmlinea::DesdeStock1Click);
    connect(ui->Modificar1, &QAction::triggered, this, &Tds_frmlinea::Modificar1Click);
    connect(ui->Eliminar1, &QAction::triggered, this, &Tds_frmlinea::Eliminar1Click);
    connect(ui->Alta1, &QAction::triggered, this, [this] { marcoAsociacion(QStringLiteral("A")); });
    connect(ui->Modificacin1, &QAction::triggered, this, [this] { marcoAsociacion(QStringLiteral("M")); });
    connect(ui->btnEmbarque, &QPushButton::clicked, this, [this] { nuevoLugar(ui->puerto_embarque); });
    connect(ui->btnDestino, &QPushButton::clicked, this, [this] { nuevoLugar(ui->puerto_destino); });
    connect(ui->btnDescarga, &QPushButton::clicked, this, [this] { nuevoLugar(ui->puerto_descarga); });
    connect(ui->asociaciones, &QTreeWidget::itemDoubleClicked, this, &Tds_frmlinea::Modificar1Click);
    connect(ui->asociaciones, &QWidget::customContextMenuRequested, this, &Tds_frmlinea::muestroMenu);
}

Tds_frmlinea::~Tds_frmlinea() = default;

void Tds_frmlinea::nuevoLugar(QComboBox *elegido)
{
    agregoLugar(*m_objetos.lugares, this, elegido, {ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga},
                OrdenLugares::comoVienen);
}

void Tds_frmlinea::cargo_form()
{
    const model::ds_cabezal &ds = *m_objetos.ds_cabezal;
    common::ComboItems items;
    m_objetos.consignatario->cargo_combo(items);
    lleno(ui->consignatario, items, true);
    m_objetos.lugares->cargo_combo(items);
    for (QComboBox *lugar : {ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga})
        lleno(lugar, items, false);

    ui->bultos->setText(ds::numero_corto(linea->CntBul, 3));
    ui->bruto->setText(ds::numero_corto(linea->PesBru, 3));
    seleccionoTexto(ui->tipo_bulto, m_objetos.bultos->doy_nombre(linea->TpoBul));
    tipo_bultoChange();
    seleccionoTexto(ui->consignatario, linea->NbCons);
    ui->marcas->setText(linea->Marcas);
    ui->descripcion->setText(linea->Descripcion);
    seleccionoTexto(ui->puerto_embarque, linea->PuerEmb);
    seleccionoTexto(ui->puerto_destino, linea->PuerDestino);
    seleccionoTexto(ui->puerto_descarga, linea->PuerDescarga);
    seleccionoTexto(ui->pais_destino, m_objetos.TPaises->doy_nombre(linea->PaisDestino));
    ui->ncm->setText(linea->ncm);
    ui->valor->setText(ds::numero_ancho(linea->valor, 2));
    seleccionoTexto(ui->moneda, m_objetos.Tmonedas->doy_nombre(linea->moneda));
    if (ds.CodAdu == 14)
        seleccionoTexto(ui->puerto_embarque, QStringLiteral("UY NVP"));
    const bool editables = ds::edita_bultos_y_peso(ds.TpoTmt);
    ui->bultos->setEnabled(editables);
    ui->bruto->setEnabled(editables);
    cargo_asociaciones();
    m_copia.emplace(*linea);
    m_copiaContenedores.emplace(ds, linea);
}

void Tds_frmlinea::cargo_asociaciones()
{
    ui->asociaciones->clear();
    for (const ds::FilaAsociacion &fila : ds::filas_asociaciones(*linea))
        new QTreeWidgetItem(ui->asociaciones, {fila.tipo, fila.numero, fila.accion});
    if (linea->asociaciones.Count() > 0) {
        const ds::Sumas s = ds::sumas_asociaciones(*linea);
        ui->bultos->setText(ds::numero_ancho(s.bultos, 3));
        ui->bruto->setText(ds::numero_ancho(s.bruto, 3));
    }
}

void Tds_frmlinea::accept()
{
    ds::LineaForm f;
    f.bultos = ui->bultos->text();
    f.bruto = ui->bruto->text();
    f.tipoBulto = ui->tipo_bulto->currentText();
    f.consignatario = ui->consignatario->currentText();
    f.marcas = ui->marcas->text();
    f.descripcion = ui->descripcion->text();
    f.embarque = ui->puerto_embarque->currentText();
    f.destino = ui->puerto_destino->currentText();
    f.descarga = ui->puerto_descarga->currentText();
    f.pais = ui->pais_destino->currentText();
    f.ncm = ui->ncm->text();
    f.valor = ui->valor->text();
    f.moneda = ui->moneda->currentText();
    f.asociaciones = ui->asociaciones->topLevelItemCount();

    ds::CatalogosLinea c;
    c.codigoBulto = [this](const QString &n) { return m_objetos.bultos->doy_codigo(n); };
    c.consignatario = [this](const QString &n) -> std::optional<ds::ConsignatarioHallado> {
        model::consignatario &cons = *m_objetos.consignatario;
        if (!cons.cargo(n))
            return std::nullopt;
        return ds::ConsignatarioHallado{cons.tipo_doc, cons.nro_doc, cons.nombre};
    };
    c.codigoLugar = [this](const QString &t) { return m_objetos.lugares->doy_cod_lugar(t); };
    c.codigoPais = [this](const QString &n) { return m_objetos.TPaises->doy_codigo(n); };
    c.codigoMoneda = [this](const QString &n) { return m_objetos.Tmonedas->doy_codigo(n); };

    const bool llevaAsociacion = m_objetos.ds_tipos_operacion->lleva_asociacion(m_objetos.ds_cabezal->TpoTmt);
    if (const std::optional<ds::Objecion> no = ds::acepto_linea(f, llevaAsociacion, alta, c, *linea)) {
        common::ShowError(no->mensaje);
        if (!no->foco.isEmpty()) {
            if (QWidget *w = findChild<QWidget *>(no->foco))
                w->setFocus();
        }
        return;
    }
    m_copia.reset();
    m_copiaContenedores.reset();
    QDialog::accept();
}

void Tds_frmlinea::reject()
{
    // The containers first, so the line's own links find theirs again.
    if (m_copiaContenedores)
        m_copiaContenedores->restauro(*m_objetos.ds_cabezal);
    if (m_copia && linea)
        m_copia->restauro(*linea, m_objetos.ds_cabezal->contenedores);
    m_copia.reset();
    m_copiaContenedores.reset();
    QDialog::reject();
}

bool Tds_frmlinea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->marcas && event->type() == QEvent::MouseButtonDblClick)
        marcasDblClick();
    return QDialog::eventFilter(watched, event);
}

void Tds_frmlinea::tipo_bultoChange()
{
    seleccionoTexto(ui->cod_bulto, m_objetos.bultos->doy_codigo(ui->tipo_bulto->currentText()));
}

void Tds_frmlinea::cod_bultoChange()
{
    seleccionoTexto(ui->tipo_bulto, m_objetos.bultos->doy_nombre(ui->cod_bulto->currentText()));
}

void Tds_frmlinea::marcasDblClick()
{
    if (ui->marcas->text().isEmpty())
        ui->marcas->setText(QStringLiteral("S/M - S/N"));
}

void Tds_frmlinea::DesdeConocimiento1Click()
{
    model::ds_asociacion *a = linea->asociaciones.add();
    a->tipo_reg = QStringLiteral("A");
    {
        Tds_formmanif d(m_objetos, this);
        d.item = a;
        d.cargo_form();
        if (runModal(d) != QDialog::Accepted)
            linea->asociaciones.Remove(a);
    }
    cargo_asociaciones();
}

void Tds_frmlinea::DesdeStock1Click()
{
    model::ds_asociacion *a = linea->asociaciones.add();
    a->tipo_reg = QStringLiteral("A");
    a->cod_depo = linea->asociaciones.getitem(0)->cod_depo;
    {
        Tds_frmstock d(m_objetos, this);
        d.item = a;
        d.cargo_form();
        if (runModal(d) != QDialog::Accepted)
            linea->asociaciones.Remove(a);
    }
    cargo_asociaciones();
}

void Tds_frmlinea::Modificar1Click()
{
    const int fila = filaElegida();
    if (fila < 0)
        return;
    model::ds_asociacion *a = linea->asociaciones.getitem(fila);
    // A code that is no number selects no warehouse.
    const auto codigo = [](const QString &texto) {
        bool ok = false;
        const int n = texto.trimmed().toInt(&ok);
        return ok ? n : 0;
    };
    if (a->tipo == 1) {
        Tds_frmstock d(m_objetos, this);
        d.item = a;
        d.ui->nro_stock->setText(ds::numero_ancho(a->nro_stock, 0));
        d.selecciono_deposito(codigo(a->cod_depo));
        d.ui->ano_mov->setText(QString::number(a->ano_mov));
        d.ui->bultos->setText(ds::numero_ancho(a->cant_bultos, 3));
        d.ui->bruto->setText(ds::numero_ancho(a->bruto, 3));
        d.cargar_lista();
        runModal(d);
    } else if (a->tipo == 0) {
        Tds_formmanif d(m_objetos, this);
        d.item = a;
        d.ui->nro_manif->setText(a->numero_manif);
        d.ui->nro_conoc->setText(a->numero_conoc);
        d.ui->tipo_manif->setCurrentIndex(a->tipo_manifiesto);
        seleccionoTexto(d.ui->tipo_trans, m_objetos.tipo_transp->doy_nombre(a->tipo_transporte));
        d.ui->fecha->setText(ds::mascara_de_arribo(a->arribo));
        d.selecciono_recinto(codigo(a->cod_recinto));
        d.ui->linea->setText(QString::number(a->numero_linea));
        d.ui->bultos->setText(ds::numero_ancho(a->cant_bultos, 3));
        d.ui->bruto->setText(ds::numero_ancho(a->bruto, 3));
        d.cargar_lista();
        runModal(d);
    }
    cargo_asociaciones();
}

void Tds_frmlinea::Eliminar1Click()
{
    const int fila = filaElegida();
    if (fila < 0)
        return;
    // The association's containers stay in the DS.
    linea->asociaciones.Delete(fila);
    // Refilled rather than one row dropped, so the package and weight sums follow.
    cargo_asociaciones();
}

void Tds_frmlinea::marcoAsociacion(const QString &letra)
{
    const int fila = filaElegida();
    if (fila < 0)
        return;
    linea->asociaciones.getitem(fila)->tipo_reg = letra;
    cargo_asociaciones();
}

int Tds_frmlinea::filaElegida() const
{
    const QList<QTreeWidgetItem *> elegidas = ui->asociaciones->selectedItems();
    if (elegidas.isEmpty())
        return -1;
    const int fila = ui->asociaciones->indexOfTopLevelItem(elegidas.first());
    return fila < linea->asociaciones.Count() ? fila : -1;
}

void Tds_frmlinea::muestroMenu(const QPoint &pos)
{
    QMenu menu(this);
    QMenu *agregar = menu.addMenu(QStringLiteral("Agregar"));
    agregar->addAction(ui->DesdeConocimiento1);
    agregar->addAction(ui->DesdeStock1);
    menu.addAction(ui->Modificar1);
    menu.addAction(ui->Eliminar1);
    QMenu *marcar = menu.addMenu(QStringLiteral("Marcar como"));
    marcar->addAction(ui->Alta1);
    marcar->addAction(ui->Modificacin1);
    menu.exec(ui->asociaciones->viewport()->mapToGlobal(pos));
}

} // namespace norva::ui
