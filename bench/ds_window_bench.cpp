// Opening a stored 1,000-line DS in the DS window (the load and the three
// lists filled), on SQLite (the default) or PostgreSQL ("postgresql" as the
// first argument), next to its floor: the same load in the model and the
// same rows put into three plain QTreeWidgets.
#include "ds_grande.h"
#include "window_bench_main.h"

#include "support/test_database.h"

#include <common/number_format.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/ds_cabezal.h>
#include <ui/ds/catalogos_ds.h>
#include <ui/ds/ds_ppal.h>
#include <ui/shared_objects.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSet>
#include <QTreeWidget>

#include <memory>

using namespace norva;
using namespace norva::bench;

namespace {

constexpr int kDocumentos = 20;

ui::ObjetosCompartidos *g_objetos = nullptr;
int g_id = 0;

QString cantidad(double valor)
{
    return common::formatAmount(valor, 3).rightJustified(15);
}

void BM_VentanaDs(benchmark::State &state)
{
    model::ds_cabezal &cabezal = *g_objetos->ds_cabezal;
    const ui::ds::CatalogosDs catalogos = ui::catalogos_ds(*g_objetos);
    ui::ObjetosCompartidos &o = *g_objetos;
    ui::TDS w(cabezal, catalogos, *o.consignatario, *o.lugares, *o.ds_declarantes, *o.config_ds);
    w.show();
    QApplication::processEvents();
    const auto *lineas = w.findChild<QTreeWidget *>(QStringLiteral("lineas"));
    for (auto _ : state) {
        if (!cabezal.Cargo(g_id))
            state.SkipWithError("the DS does not load");
        w.cargo_form(false);
        QApplication::processEvents();
        if (lineas->topLevelItemCount() != kLineas)
            state.SkipWithError("the window does not list every line");
    }
}

void BM_PisoVentanaDs(benchmark::State &state)
{
    model::ds_cabezal &cabezal = *g_objetos->ds_cabezal;
    const model::TTipo_contenedor &tipos = *g_objetos->TTipo_contenedor;
    const model::certif_dna &clases = *g_objetos->certif_dna;
    QTreeWidget arboles[3];
    const int columnas[3] = {7, 4, 5};
    for (int i = 0; i < 3; ++i) {
        arboles[i].setColumnCount(columnas[i]);
        arboles[i].setRootIsDecorated(false);
        arboles[i].setUniformRowHeights(true);
        arboles[i].resize(760, 300);
        arboles[i].show();
    }
    QApplication::processEvents();
    for (auto _ : state) {
        if (!cabezal.Cargo(g_id))
            state.SkipWithError("the DS does not load");
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < cabezal.lineas.Count(); ++i) {
            const model::ds_linea &l = *cabezal.lineas.GetItem(i);
            items.append(new QTreeWidgetItem(QStringList{QString::number(i + 1), l.Descripcion, l.Marcas,
                                                         cantidad(l.CntBul), l.TpoBul, cantidad(l.PesBru), l.NbCons}));
        }
        arboles[0].clear();
        arboles[0].addTopLevelItems(items);
        items.clear();
        QSet<QString> vistos;
        for (int i = 0; i < cabezal.contenedores.Count(); ++i) {
            const model::ds_contenedor &c = *cabezal.contenedores.GetItem(i);
            if (vistos.contains(c.Numero))
                continue;
            vistos.insert(c.Numero);
            const auto precinto = [&c](int n) {
                return n < c.precintos.Count() ? c.precintos.getitem(n)->precinto : QString();
            };
            items.append(new QTreeWidgetItem(QStringList{c.Numero, tipos.doy_nombre(c.Tamano), precinto(0), precinto(1)}));
        }
        arboles[1].clear();
        arboles[1].addTopLevelItems(items);
        items.clear();
        for (int i = 0; i < cabezal.documentos.Count(); ++i) {
            const model::ds_documento &d = *cabezal.documentos.getitem(i);
            items.append(new QTreeWidgetItem(
                QStringList{QStringLiteral("%1").arg(d.linea, 3, 10, QLatin1Char('0')), clases.doy_nombre(d.CodigoDocumento),
                            d.NumeroDocumento, QString::number(d.NumeroImagen).rightJustified(15), QString()}));
        }
        arboles[2].clear();
        arboles[2].addTopLevelItems(items);
        QApplication::processEvents();
        if (arboles[0].topLevelItemCount() != kLineas)
            state.SkipWithError("the floor does not list every line");
    }
}

BENCHMARK(BM_PisoVentanaDs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentanaDs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return corroBenchmarksDeVentanas(
        argc, argv, "BM_VentanaDs", "BM_PisoVentanaDs",
        [](test::TestEnvironment &, common::DBConn &, ui::ObjetosCompartidos *objetos) {
            if (objetos) {
                model::ds_cabezal &cabezal = *objetos->ds_cabezal;
                llenar(cabezal);
                for (int i = 0; i < kDocumentos; ++i) {
                    model::ds_documento *d = cabezal.documentos.add();
                    d->linea = i;
                    d->CodigoDocumento = QStringLiteral("1");
                    d->NumeroDocumento = QStringLiteral("F-%1").arg(i);
                    d->NumeroImagen = i;
                    d->TipoReg = QStringLiteral("A");
                }
                cabezal.Salvo();
                g_id = cabezal.Id;
            }
            g_objetos = objetos;
        });
}
