#include "ds_tipos_operacion.h"

#include "catalog_support.h"
#include "../tablas.h"

namespace norva::model {

using namespace detail;
using common::TKorQuery;

namespace {

void insertRow(TKorQuery &q, const QString &codigo, const QString &nombre, const QString &tipo, int asocia)
{
    execStatement(q,
                  {"insert into ds000003 (codigo,nombre,tipo,asocia) values (", ":codigo,", ":nombre,",
                   ":tipo, :asocia)"},
                  {{"codigo", codigo}, {"nombre", nombre}, {"tipo", tipo}, {"asocia", asocia}});
}

struct Row
{
    const char *codigo, *nombre, *tipo;
    int asocia;
};

// The empty-container transfer takes associations, as every upgraded database has it.
const Row vacios = {"V", "TRASLADO CONTEN VACIOS", "S", 1};

// The rows that later versions added, each inserted when its letter is missing.
const Row laterRows[] = {{"Z", "D.S.T.", "S", 0},
                         {"A", "D.S.T. ANEXO", "S", 1},
                         {"S", "D.S.E.", "E", 0},
                         {"G", "DS GRANEL", "S", 0},
                         vacios};

} // namespace

ds_tipos_operacion::ds_tipos_operacion(common::DBConn &db)
    : cons(db, true)
{
    // Column step: older tables lack asocia; a missing table is made by the row steps.
    const tablas::Columna &asocia = tablas::columna(tablas::ds000003, QStringLiteral("asocia"));
    if (tableExists(db, QLatin1String(tablas::ds000003.nombre)) && !tablas::existe(cons, tablas::ds000003, asocia)) {
        execStatement(cons, {tablas::agregoColumna(tablas::ds000003, asocia, cons)});
        execStatement(cons, {"update ds000003 set asocia=1", "where 1=1"});
        for (const char *letter : {"S", "Z", "G"})
            execStatement(cons, {"update ds000003 set asocia=0 where codigo=:codigo"}, {{"codigo", letter}});
    }
    // Row steps: the letters present are read once.
    Crear_Tablas();
    QStringList present;
    openStatement(cons, {"select codigo from ds000003"});
    for (; !cons.Eof(); cons.Next())
        present.append(cons.FieldByName("codigo").AsString());
    cons.Close();
    for (const auto &row : laterRows) {
        if (!present.contains(QLatin1String(row.codigo)))
            insertRow(cons, row.codigo, row.nombre, row.tipo, row.asocia);
    }
}

void ds_tipos_operacion::agrego_traslado_vacios(TKorQuery &q)
{
    // Without the table there is nothing to add to: the catalog creates it with V at start.
    if (!tableExists(q.database(), QStringLiteral("ds000003")))
        return;
    openStatement(q, {"select * from ds000003 where codigo=:codigo"}, {{"codigo", "V"}});
    const bool present = !q.Eof();
    q.Close();
    if (!present)
        insertRow(q, vacios.codigo, vacios.nombre, vacios.tipo, vacios.asocia);
}

void ds_tipos_operacion::Crear_Tablas()
{
    // Asked of the driver's table list, so that no failing statement aborts a transaction.
    if (tableExists(cons.database(), QStringLiteral("ds000003")))
        return;
    execStatement(cons, {tablas::creoTabla(tablas::ds000003, cons)});
    const struct
    {
        const char *codigo, *nombre, *tipo;
    } rows[] = {{"D", "TRASLADO", "S"}, {"R", "REEMBARCO", "S"}, {"T", "TRASBORDO", "M"}};
    for (const auto &row : rows)
        execStatement(cons, {"insert into ds000003 values (:codigo,:nombre,:tipo,1)"},
                      {{"codigo", row.codigo}, {"nombre", row.nombre}, {"tipo", row.tipo}});
}

QString ds_tipos_operacion::doy_codigo(const QString &nom) const
{
    openStatement(cons, {"select codigo from ds000003 where nombre=:nombre"}, {{"nombre", nom}});
    const QString result = firstText(cons, "codigo");
    cons.Close();
    return result;
}

QString ds_tipos_operacion::doy_nombre(const QString &cod) const
{
    openStatement(cons, {"select nombre from " + nombres() + " tipos where codigo=:codigo"}, {{"codigo", cod}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

QString ds_tipos_operacion::nombres()
{
    // The table has no unique key and its rows no order: a letter stored
    // twice is named by its least name, so a join lists each row once.
    return QStringLiteral("(select codigo, min(nombre) as nombre from ds000003 group by codigo)");
}

bool ds_tipos_operacion::lleva_asociacion(const QString &cod) const
{
    openStatement(cons, {"select asocia from ds000003 where codigo=:codigo"}, {{"codigo", cod}});
    const bool result = cons.Eof() || cons.FieldByName("asocia").AsInteger() == 1;
    cons.Close();
    return result;
}

void ds_tipos_operacion::cargo_combo(common::ComboItems &combo, const QString &tip) const
{
    combo.clear();
    QStringList lines{"select nombre from ds000003"};
    if (!tip.isEmpty())
        lines << " where tipo=:tipo";
    lines << "order by nombre ";
    openStatement(cons, lines, {{"tipo", tip}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
    combo.selectSingle();
}

void ds_tipos_operacion::cargo_combo_por_codigo(common::ComboItems &combo, const QString &codigo) const
{
    combo.clear();
    QStringList lines{"select nombre from ds000003"};
    // A letter stored twice: the name selected first is the one the lists show.
    if (!codigo.isEmpty())
        lines << "where codigo=:codigo" << "order by nombre";
    openStatement(cons, lines, {{"codigo", codigo}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
    combo.selectSingle();
}

int ds_tipos_operacion::convierto_scod(const QString &cod)
{
    if (cod == QLatin1String("D"))
        return 1;
    if (cod == QLatin1String("R"))
        return 2;
    if (cod == QLatin1String("T"))
        return 3;
    return 0;
}

QString ds_tipos_operacion::convierto_icod(const QString &cod)
{
    if (cod == QLatin1String("1"))
        return QStringLiteral("D");
    if (cod == QLatin1String("2"))
        return QStringLiteral("R");
    if (cod == QLatin1String("3"))
        return QStringLiteral("T");
    return QString();
}

} // namespace norva::model
