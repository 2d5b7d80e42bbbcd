/*
 * Keeps the package kinds of DUA00016 in memory and also works on the table directly. The
 * constructor first sees to the granel column, then loads the rows in name order and indexes them
 * by code and by name. Most lookups and the combos use that copy, while the external code methods,
 * the list view and the duplicate check query the table. Updates and deletions do not touch the
 * copy, so they show there only in a newly built object.
 */
#include "bultos.h"

#include "../tablas.h"

namespace norva::model {

using namespace detail;

Tdato &TDatos::add()
{
    // The returned reference holds only until the next add, which may move the items.
    m_items.append(Tdato());
    return m_items.last();
}

bultos::bultos(common::DBConn &db)
    : cons(db, true)
{
    if (!hasColumns(db, QStringLiteral("DUA00016"), {QStringLiteral("granel")})) {
        try {
            execStatement(cons, {tablas::agregoColumna(tablas::dua00016,
                                                       tablas::columna(tablas::dua00016, QStringLiteral("granel")), cons)});
            // The three codes are marked only in the run that adds the column, so later changes to
            // granel are not overwritten at the next start.
            for (const char *code : {"BLK", "DBK", "LBK"})
                execStatement(cons, {"update DUA00016 set granel=1", "where codigo=:codigo"}, {{"codigo", code}});
        } catch (const common::DbError &e) {
            cons.Close();
            // Without a connection the load below cannot work either, so this error goes to the
            // caller; after any other one the rows are read as they are.
            if (e.isLostConnection())
                throw;
            reportRepairFailure(QStringLiteral("DUA00016"), e);
        }
    }
    openStatement(cons, {"select * from DUA00016 order by nombre"});
    // After a failed repair the column may still be absent, and then each kind counts as not bulk.
    const bool hasGranel = cons.fieldIndex(QStringLiteral("granel")).has_value();
    for (; !cons.Eof(); cons.Next()) {
        Tdato &d = m_datos.add();
        d.codigo = cons.FieldByName("codigo").AsString();
        d.Cod_Externo = cons.FieldByName("Cod_Externo").AsString();
        d.nombre = cons.FieldByName("nombre").AsString();
        d.granel = hasGranel ? cons.FieldByName("granel").AsInteger() : 0;
        // Insert replaces an earlier index, so the last row wins: a code found at positions 2 and
        // 5 leads to 5.
        m_lastByCode.insert(d.codigo, m_datos.count() - 1);
        m_lastByName.insert(d.nombre, m_datos.count() - 1);
    }
    cons.Close();
}

// The pointer leads into m_datos, which stays unchanged after the constructor, so it is valid as
// long as this object lives.
const Tdato *bultos::lastWithCode(const QString &c) const
{
    const auto it = m_lastByCode.constFind(c);
    return it == m_lastByCode.cend() ? nullptr : &m_datos.get_item(*it);
}

QString bultos::doy_nombre(const QString &c) const
{
    const Tdato *d = lastWithCode(c);
    return d ? d->nombre : QString();
}

QString bultos::doy_codigo(const QString &n) const
{
    const auto it = m_lastByName.constFind(n);
    return it == m_lastByName.cend() ? QString() : m_datos.get_item(*it).codigo;
}

void bultos::cargo_combo_nombre(common::ComboItems &combo) const
{
    combo.clear();
    for (int i = 0; i < m_datos.count(); ++i)
        combo.add(m_datos.get_item(i).nombre);
    combo.selectSingle();
}

void bultos::cargo_combo_codigo(common::ComboItems &combo) const
{
    combo.clear();
    for (int i = 0; i < m_datos.count(); ++i)
        combo.add(m_datos.get_item(i).codigo);
    combo.selectSingle();
}

// An unknown code is not bulk.
bool bultos::es_granel(const QString &tipo_bulto) const
{
    const Tdato *d = lastWithCode(tipo_bulto);
    return d && d->granel == 1;
}

void bultos::cargo_combo_conCodigoNombre(common::ComboItems &combo) const
{
    combo.clear();
    for (int i = 0; i < m_datos.count(); ++i)
        combo.add(m_datos.get_item(i).nombre, m_datos.get_item(i).codigo);
    combo.selectSingle();
}

// Asks the table, so it also sees codes stored by grabo_cod_ext since the load.
QString bultos::doy_codigo_ext(const QString &nom) const
{
    openStatement(cons, {"select cod_externo from DUA00016 where nombre=:nombre"}, {{"nombre", nom}});
    const QString result = cons.Eof() ? QStringLiteral("   ") : cons.FieldByName("cod_externo").AsString();
    cons.Close();
    return result;
}

// Changes each row with that code, duplicates included.
void bultos::grabo_cod_ext(const QString &cod, const QString &cod_ext)
{
    execStatement(cons, {"update DUA00016 set cod_externo=:externo", " where codigo=:codigo"},
                  {{"externo", tablas::cortado(tablas::dua00016, "Cod_Externo", cod_ext)}, {"codigo", cod}});
}

// Finds a kind whose external code is the given code but whose own code is another. With "A", a
// row B/A matches and a row A/A does not.
QString bultos::doy_nombre_ext(const QString &cod) const
{
    openStatement(cons, {"select nombre from DUA00016 where cod_externo=:codigo", "and codigo<>:codigo"},
                  {{"codigo", cod}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

// The order puts rows with the same code next to each other, sorted by external code.
void bultos::CargoLv(ListRows &lv) const
{
    lv.clear();
    openStatement(cons, {"select * from DUA00016 order by codigo, cod_externo"});
    for (; !cons.Eof(); cons.Next())
        lv.append({cons.FieldByName("codigo").AsString(), cons.FieldByName("cod_externo").AsString(),
                   cons.FieldByName("Nombre").AsString()});
    cons.Close();
}

bool bultos::EstaDuplicado(const QString &cod) const
{
    openStatement(cons, {"select count(*) as cant from DUA00016", "where codigo = :codigo"}, {{"codigo", cod}});
    const bool result = firstInteger(cons, "cant") > 1;
    cons.Close();
    return result;
}

// Both codes must match, so one of several rows sharing a code can be removed by its external
// code; rows alike in both go together.
void bultos::Elimino(const QString &cod, const QString &cod_ext)
{
    execStatement(cons, {"delete from DUA00016", "where codigo = :codigo", "and cod_externo = :externo"},
                  {{"codigo", cod}, {"externo", cod_ext}});
}

} // namespace norva::model
