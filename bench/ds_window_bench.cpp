// Opening a stored 1,000-line DS in the DS window (the load and the three
// lists filled), on SQLite (the default) or PostgreSQL ("postgresql" as the
// first argument), timed interleaved with its floor: the DS's rows read with
// plain unixODBC selects, and the same texts put into three plain QTreeWidgets.
#include "ds_crudo.h"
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

#include <QApplication>
#include <QSet>
#include <QTreeWidget>

#include <map>
#include <memory>

using namespace norva;
using namespace norva::bench;
using raw::textoDe;

namespace {

// Rows that main adds for the third list, numbered 0 to 19, so their document numbers run from F-0
// to F-19.
constexpr int kDocumentos = 20;

// Both globals are set by main's setup lambda before either side is built: PisoVentanaDs connects
// with g_alias in its constructor, and both timed calls load the DS g_id names.
std::string g_alias;
int g_id = 0;

// Pads on the left to 15 characters so that amounts line up; a longer text is kept whole, since
// rightJustified does not truncate by default.
QString cantidad(double valor)
{
    return common::formatAmount(valor, 3).rightJustified(15);
}

// The window, shown, opening the DS.
struct VentanaDs
{
    explicit VentanaDs(ui::ObjetosCompartidos &objetos)
        : cabezal(*objetos.ds_cabezal)
        , catalogos(ui::catalogos_ds(objetos))
        , w(cabezal, catalogos, *objetos.consignatario, *objetos.lugares, *objetos.ds_declarantes, *objetos.config_ds)
    {
        // Showing the window and draining its events here keeps the cost of the first show out of
        // the timed calls.
        w.show();
        QApplication::processEvents();
        lineas = w.findChild<QTreeWidget *>(QStringLiteral("lineas"));
    }
    // One timed opening. The events are processed inside the call so that repainting the filled
    // lists is part of the sample, as it is in PisoVentanaDs.
    void operator()()
    {
        // fallaBench ends the process with status 1, so a load that fails never yields a ratio.
        if (!cabezal.Cargo(g_id))
            fallaBench("the DS does not load");
        w.cargo_form(false);
        QApplication::processEvents();
        if (lineas->topLevelItemCount() != kLineas)
            fallaBench("the window does not list every line");
    }

    // The shared object that is also handed to w. Members are initialised in declaration order, so
    // cabezal and catalogos must stay above w, which is built from both.
    model::ds_cabezal &cabezal;
    const ui::ds::CatalogosDs catalogos;
    ui::TDS w;
    const QTreeWidget *lineas = nullptr;
};

// The floor: the rows through plain unixODBC, their texts into plain trees.
struct PisoVentanaDs
{
    explicit PisoVentanaDs(ui::ObjetosCompartidos &objetos)
        : tipos(*objetos.TTipo_contenedor)
        , clases(*objetos.certif_dna)
        , conn(g_alias)
    {
        // One count per tree, matching the texts each row gets below: 7 for a line, 4 for a
        // container, 5 for a document.
        const int columnas[3] = {7, 4, 5};
        for (int i = 0; i < 3; ++i) {
            arboles[i].setColumnCount(columnas[i]);
            arboles[i].setRootIsDecorated(false);
            // Lets Qt take one row's height for all of them instead of measuring each row.
            arboles[i].setUniformRowHeights(true);
            arboles[i].resize(760, 300);
            arboles[i].show();
        }
        QApplication::processEvents();
    }
    void operator()()
    {
        const std::vector<TablaCruda> tablas = cargoCrudo(conn, g_id);
        const TablaCruda &l = tablaCruda(tablas, "ds000002");
        // Column positions are looked up by name once per table, so the row loops only index.
        const size_t descripcion = columnaCruda(l, "Descripcion"), marcas = columnaCruda(l, "Marcas"),
                     cntBul = columnaCruda(l, "CntBul"), tpoBul = columnaCruda(l, "TpoBul"),
                     pesBru = columnaCruda(l, "PesBru"), nbCons = columnaCruda(l, "NbCons");
        // Rows are gathered first and handed over in one addTopLevelItems call, which spares the
        // tree an insertion per row.
        QList<QTreeWidgetItem *> items;
        int n = 0;
        for (const auto &f : l.filas)
            items.append(new QTreeWidgetItem(QStringList{QString::number(++n), textoDe(f[descripcion]),
                                                         textoDe(f[marcas]), cantidad(f[cntBul].real),
                                                         textoDe(f[tpoBul]), cantidad(f[pesBru].real),
                                                         textoDe(f[nbCons])}));
        // Deletes the items of the previous run; without it the second run would list twice
        // kLineas and fail the check at the end.
        arboles[0].clear();
        arboles[0].addTopLevelItems(items);
        // Only the pointers are dropped here, because the tree now owns the items.
        items.clear();

        const TablaCruda &p = tablaCruda(tablas, "ds000007");
        const size_t pCont = columnaCruda(p, "id_contenedor"), pNum = columnaCruda(p, "precintoA");
        // Seal numbers grouped by container, in the order their rows were read, ready for the
        // container loop.
        std::map<qint64, QStringList> precintos;
        for (const auto &f : p.filas)
            precintos[f[pCont].integer].append(textoDe(f[pNum]));
        const TablaCruda &c = tablaCruda(tablas, "ds000005");
        const size_t orden = columnaCruda(c, "Orden"), numero = columnaCruda(c, "Numero"),
                     tamano = columnaCruda(c, "Tamano");
        // The first row with a given container number wins; later rows repeating it are skipped.
        QSet<QString> vistos;
        for (const auto &f : c.filas) {
            const QString num = textoDe(f[numero]);
            if (vistos.contains(num))
                continue;
            vistos.insert(num);
            // A container without seals gets an empty list from operator[], and value(0) and
            // value(1) then give empty texts. Of three or more seals only the first two are shown.
            const QStringList &sellos = precintos[f[orden].integer];
            items.append(new QTreeWidgetItem(QStringList{num, tipos.doy_nombre(textoDe(f[tamano])),
                                                         sellos.value(0), sellos.value(1)}));
        }
        arboles[1].clear();
        arboles[1].addTopLevelItems(items);
        items.clear();

        const TablaCruda &d = tablaCruda(tablas, "ds000011");
        const size_t linea = columnaCruda(d, "linea_ds"), cod = columnaCruda(d, "coddocumento"),
                     num = columnaCruda(d, "numdocumnento"), imagen = columnaCruda(d, "imagen");
        // The line number is padded with zeros to three digits: 7 becomes 007, while 1000 stays
        // 1000. The fifth column is left empty.
        for (const auto &f : d.filas)
            items.append(new QTreeWidgetItem(
                QStringList{QStringLiteral("%1").arg(f[linea].integer, 3, 10, QLatin1Char('0')),
                            clases.doy_nombre(textoDe(f[cod])), textoDe(f[num]),
                            QString::number(f[imagen].integer).rightJustified(15), QString()}));
        arboles[2].clear();
        arboles[2].addTopLevelItems(items);
        QApplication::processEvents();
        if (arboles[0].topLevelItemCount() != kLineas)
            fallaBench("the floor does not list every line");
    }

    const model::TTipo_contenedor &tipos;
    const model::certif_dna &clases;
    // Opened once in the constructor and reused by each run, so connecting is not timed.
    raw::Connection conn;
    QTreeWidget arboles[3];
};

} // namespace

int main(int argc, char **argv)
{
    return corroBenchmarksDeVentanas(
        argc, argv, 9, [](test::TestEnvironment &env, common::DBConn &, ui::ObjetosCompartidos &objetos) {
            model::ds_cabezal &cabezal = *objetos.ds_cabezal;
            llenar(cabezal);
            for (int i = 0; i < kDocumentos; ++i) {
                model::ds_documento *d = cabezal.documentos.add();
                d->linea = i;
                d->CodigoDocumento = QStringLiteral("1");
                d->NumeroDocumento = QStringLiteral("F-%1").arg(i);
                d->NumeroImagen = i;
                d->TipoReg = QStringLiteral("A");
            }
            // The DS has to be stored before the sides run, since both read it back from the
            // database by g_id.
            cabezal.Salvo();
            g_id = cabezal.Id;
            g_alias = env.alias().toStdString();
            // The sides are held by shared_ptr because std::function needs copyable callables and
            // widgets cannot be copied; the captured pointers also keep both alive after this
            // lambda returns.
            auto camino = std::make_shared<VentanaDs>(objetos);
            auto piso = std::make_shared<PisoVentanaDs>(objetos);
            return std::vector<bench::Pareja>{
                {"DS window, 1,000 lines opened", [piso] { (*piso)(); }, [camino] { (*camino)(); }, 2.0}};
        });
}
