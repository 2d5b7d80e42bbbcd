// The DS browser listing all of 10,000 stored DSs ("Todas"), from the refresh
// to the filled and painted list, on SQLite (the default) or PostgreSQL
// ("postgresql" as the first argument), timed interleaved with its floor: the
// same 7-column select read with plain unixODBC and its rows put into a plain
// QTreeWidget.
#include "raw_odbc.h"
#include "window_bench_main.h"

#include "support/test_database.h"

#include <ui/browse/ds_formleer.h>
#include <ui/shared_objects.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace norva;
using namespace norva::bench;
using raw::entero;
using raw::texto;
using raw::textoDe;

namespace {

constexpr int kDss = 10000;

std::string g_alias;
const QDate kDesde(2024, 1, 1);
const QDate kHasta(2024, 12, 31);

void guardoDss()
{
    raw::Connection conn(g_alias);
    raw::Statement s(conn, "insert into ds000001 (id, numero, nombredcl, tpotmt, ds, mandes, fechaIngresado, estado) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?)");
    const char *tipos[] = {"D", "R", "T", "Z"};
    std::vector<SQLLEN> lengths;
    conn.begin();
    for (int id = 1; id <= kDss; ++id) {
        const QDate fecha = kDesde.addDays(id * 365 / kDss);
        std::vector<raw::Value> fila{entero(id),
                                     texto(QStringLiteral("DS-%1").arg(id)),
                                     texto(QStringLiteral("Agencia")),
                                     texto(QLatin1String(tipos[id % 4])),
                                     entero(id % 3 ? id : 0),
                                     texto(QStringLiteral("M%1").arg(id % 9000, 4, 10, QLatin1Char('0'))),
                                     texto(fecha.toString(QStringLiteral("yyyyMMdd"))),
                                     entero(id % 5)};
        s.bind(fila, lengths);
        s.execute();
    }
    conn.commit();
}

// The dialog, shown, refreshed with "Todas".
struct Navegador
{
    explicit Navegador(ui::ObjetosCompartidos &objetos)
        : dialogo(*objetos.ds_cabezal, *objetos.ds_tipos_operacion)
    {
        dialogo.cargo_form(QString());
        dialogo.findChild<QCheckBox *>(QStringLiteral("todas"))->setChecked(true);
        dialogo.findChild<QDateEdit *>(QStringLiteral("Desde"))->setDate(kDesde);
        dialogo.findChild<QDateEdit *>(QStringLiteral("Hasta"))->setDate(kHasta);
        dialogo.show();
        QApplication::processEvents();
        lista = dialogo.findChild<QTreeWidget *>(QStringLiteral("lista"));
    }
    void operator()()
    {
        dialogo.cargo_operaciones();
        QApplication::processEvents();
        if (lista->topLevelItemCount() != kDss)
            fallaBench("the browser does not list every DS");
    }

    ui::Tdsleer_oper dialogo;
    const QTreeWidget *lista = nullptr;
};

// "yyyyMMdd" as "dd/MM/yyyy", formatted as the list does: the digits moved
// into place, no date object made; a day that does not exist shows empty.
QString fechaDe(const std::u16string &t)
{
    if (t.size() != 8 || !std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return QString();
    const auto n = [&](size_t from, size_t count) {
        int v = 0;
        for (size_t i = from; i < from + count; ++i)
            v = v * 10 + (t[i] - u'0');
        return v;
    };
    if (!QDate::isValid(n(0, 4), n(4, 2), n(6, 2)))
        return QString();
    const QChar digitos[10] = {QChar(t[6]), QChar(t[7]), QChar(u'/'), QChar(t[4]), QChar(t[5]),
                               QChar(u'/'), QChar(t[0]), QChar(t[1]), QChar(t[2]), QChar(t[3])};
    return QString(digitos, 10);
}

// The floor: the select through plain unixODBC, its rows into a plain tree.
struct PisoNavegador
{
    PisoNavegador()
        : conn(g_alias)
        // The dates written into the text, as the list writes them.
        , s(conn, "select id,numero,tpotmt,ds,mandes,fechaIngresado,estado from ds000001 where 1=1 "
                  "and fechaIngresado <'" + kHasta.addDays(1).toString(QStringLiteral("yyyyMMdd")).toStdString()
                      + "' and fechaIngresado >='" + kDesde.toString(QStringLiteral("yyyyMMdd")).toStdString()
                      + "' order by id desc")
    {
        arbol.setColumnCount(5);
        arbol.setRootIsDecorated(false);
        arbol.setUniformRowHeights(true);
        arbol.resize(760, 400);
        arbol.show();
        QApplication::processEvents();
    }
    void operator()()
    {
        std::vector<raw::Column> columnas;
        const auto filas = s.fetchAll(&columnas);
        // The select names its columns: their places are known.
        constexpr size_t numero = 1, tipo = 2, ds = 3, mandes = 4, fecha = 5;
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(filas.size()));
        // Rows of one day follow each other (newest first): the day's text is made once.
        std::u16string dia;
        QString textoDia;
        for (const auto &fila : filas) {
            if (fila[fecha].text != dia || textoDia.isNull()) {
                dia = fila[fecha].text;
                textoDia = fechaDe(dia);
            }
            auto *item = new QTreeWidgetItem;
            item->setText(0, textoDe(fila[numero]));
            item->setText(1, textoDe(fila[tipo]));
            item->setText(2, QString::number(fila[ds].integer).rightJustified(10));
            item->setText(3, textoDe(fila[mandes]));
            item->setText(4, textoDia);
            items.append(item);
        }
        arbol.clear();
        arbol.addTopLevelItems(items);
        QApplication::processEvents();
        if (arbol.topLevelItemCount() != kDss)
            fallaBench("the floor does not list every DS");
    }

    raw::Connection conn;
    raw::Statement s;
    QTreeWidget arbol;
};

} // namespace

int main(int argc, char **argv)
{
    return corroBenchmarksDeVentanas(
        argc, argv, 9, [](test::TestEnvironment &env, common::DBConn &, ui::ObjetosCompartidos &objetos) {
            g_alias = env.alias().toStdString();
            guardoDss();
            auto camino = std::make_shared<Navegador>(objetos);
            auto piso = std::make_shared<PisoNavegador>();
            return std::vector<bench::Pareja>{
                {"browser, all 10,000 listed", [piso] { (*piso)(); }, [camino] { (*camino)(); }, 2.0}};
        });
}
