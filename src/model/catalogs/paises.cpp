/*
 * Answers questions about countries from two sources: the copy Data, which holds the rows the
 * constructor's filter lets in, and SQL on the whole of DUA00007 through the shared query cons.
 * Most single-value queries go through textBy, which opens, reads one field and closes. The
 * constructor makes the copy first and then repairs the schema, and a failed repair of codigo_pais
 * is remembered in m_sinCodigoPais. References live in the separate table DUA00007R, which
 * salvo_referencia rewrites and the two doy_referencia overloads read.
 */
#include "paises.h"

#include "../tablas.h"

namespace norva::model {

using namespace detail;
using common::KorDataSet;

// cons has to be declared before Data in the class, since Data is filled through it here. The copy
// is read before the checks below, so a codigo_pais column added by them is not in it; that column
// is read by SQL instead.
TPaises::TPaises(common::DBConn &db, const QString &where)
    : cons(db, true)
    , Data(KorDataSet().CreateDataSet(QStringLiteral("DUA00007"), cons, QStringLiteral("nombre"), false, 0, where))
{
    if (!hasColumns(db, QStringLiteral("DUA00007R"), {QStringLiteral("codigo")})) {
        ignorado(cons, {tablas::creoTabla(tablas::dua00007R, cons)});
        for (const tablas::Indice &i : tablas::dua00007R.indices)
            ignorado(cons, {tablas::creoIndice(tablas::dua00007R, i)});
    }
    if (!hasColumns(db, QStringLiteral("DUA00007"), {QStringLiteral("codigo_pais")})) {
        try {
            execStatement(cons, {tablas::agregoColumna(
                                    tablas::dua00007, tablas::columna(tablas::dua00007, QStringLiteral("codigo_pais")), cons)});
        } catch (const common::DbError &e) {
            if (e.isLostConnection())
                throw;
            cons.Close();
            reportRepairFailure(QStringLiteral("DUA00007"), e);
            // With the flag set, doy_codigo_por_Codigo_Pais answers 0 and doy_codigo_pais_DGI an
            // empty text without running a query that would fail on the absent column.
            m_sinCodigoPais = true;
        }
    }
}

QString TPaises::doy_nombre(int codigo) const
{
    return KorDataSet().doy_nombre(codigo, *Data);
}

int TPaises::doy_codigo(const QString &n) const
{
    return KorDataSet().doy_codigo(n, *Data);
}

void TPaises::cargo_combo(common::ComboItems &combo) const
{
    KorDataSet().cargo_combo_nombre(combo, *Data);
}

int TPaises::doy_codigo_por_Codigo_Pais(const QString &pais) const
{
    if (m_sinCodigoPais)
        return 0;
    openStatement(cons, {"select codigo from DUA00007 where codigo_pais=:pais"}, {{"pais", pais}});
    const int result = firstInteger(cons, "codigo");
    cons.Close();
    return result;
}

// param has to be the marker used in lines without its colon, and field a column of the select.
// The text is taken before Close, which ends access to the row. Callers that want a number apply
// toInt, so an empty or non-numeric text becomes 0, the same as a stored 0.
QString TPaises::textBy(const QStringList &lines, const QString &param, const QVariant &value, const QString &field) const
{
    openStatement(cons, lines, {{param, value}});
    const QString result = firstText(cons, field);
    cons.Close();
    return result;
}

// codigo is compared with codigo_latu here, not with the country's own codigo.
QString TPaises::doy_nombre_latu(int codigo) const
{
    return textBy({"select nombre from DUA00007 where codigo_latu=:v"}, "v", codigo, "nombre");
}

QString TPaises::doy_codigo_pais_DGI(int codigo) const
{
    if (m_sinCodigoPais)
        return QString();
    return textBy({"select codigo_pais from DUA00007 where codigo=:v"}, "v", codigo, "codigo_pais");
}

int TPaises::doy_codigo_latu(const QString &n) const
{
    return textBy({"select codigo_latu from DUA00007 where nombre=:v"}, "v", n, "codigo_latu").toInt();
}

int TPaises::doy_cod_latu_por_cod(int cod) const
{
    return textBy({"select codigo_latu from DUA00007 where codigo=:v"}, "v", cod, "codigo_latu").toInt();
}

// Gives 0 when the field is empty, so such a country is neither es_mercosur (1) nor es_oriente
// (2).
int TPaises::region(int cod) const
{
    return textBy({"select region from DUA00007 where codigo=:v"}, "v", cod, "region").toInt();
}

bool TPaises::es_mercosur(int cod) const
{
    return region(cod) == 1;
}

bool TPaises::es_oriente(int cod) const
{
    return region(cod) == 2;
}

QString TPaises::doy_codigo_pais(int pais) const
{
    // Tries the column pais first and codigo_pais only if that query throws. An empty answer from
    // the first column is returned as it is, without trying the second.
    for (const char *column : {"pais", "codigo_pais"}) {
        try {
            // A column name cannot be a bound parameter, so it is put into the text; it comes only
            // from the two literals above.
            return textBy({QStringLiteral("select %1 from DUA00007 where codigo=:v").arg(QLatin1String(column))}, "v",
                          pais, QString::fromLatin1(column));
        } catch (const common::DbError &e) {
            // A lost connection is no missing column.
            if (e.isLostConnection())
                throw;
            // The exception left textBy before its own Close, so the query is closed here before
            // the next attempt.
            cons.Close();
        }
    }
    return QString();
}

// Searches the table, so it can find a country that the constructor's filter kept out of the copy
// used by doy_codigo.
int TPaises::doy_codigo_por_pais(const QString &pais) const
{
    return textBy({"select codigo from DUA00007 where nombre=:v"}, "v", pais, "codigo").toInt();
}

int TPaises::doy_codigo_por_Codigo_Pais_ISO(const QString &pais) const
{
    return textBy({"select codpais from pais_iso_cod where pais=:v"}, "v", pais, "codpais").toInt();
}

int TPaises::doy_codigo_por_prefijo(const QString &prefijo) const
{
    return textBy({"select codigo from DUA00007 where prefijo=:v"}, "v", prefijo, "codigo").toInt();
}

QString TPaises::doy_prefijo(int codigo) const
{
    return textBy({"select prefijo from DUA00007 where codigo=:v"}, "v", codigo, "prefijo");
}

QString TPaises::doy_referencia(int cod) const
{
    return textBy({"select referencia from DUA00007R", "where codigo=:v"}, "v", cod, "referencia");
}

int TPaises::doy_referencia(const QString &referencia) const
{
    return textBy({"select codigo from DUA00007R", "where referencia=:v"}, "v", referencia, "codigo").toInt();
}

void TPaises::salvo_referencia(int cod, const QString &referencia)
{
    // Deleting first keeps one reference per country when a new one replaces the old, and is all
    // that an empty text needs.
    execStatement(cons, {"delete from DUA00007R", "where codigo=:codigo"}, {{"codigo", cod}});
    if (!referencia.isEmpty())
        execStatement(cons, {"insert into DUA00007R (codigo,referencia) values (", ":codigo,", ":referencia)"},
                      {{"codigo", cod}, {"referencia", tablas::cortado(tablas::dua00007R, "referencia", referencia)}});
}

void TPaises::cargo_combo_latu(common::ComboItems &combo) const
{
    // Unlike the two combos below, this one is not cleared first, so a second call adds the names
    // again.
    openStatement(cons, {"select nombre from DUA00007", "where codigo_latu>0"});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
}

void TPaises::cargo_combo_tipo_1(common::ComboItems &combo) const
{
    combo.clear();
    const std::optional<int> tipoCol = Data->column(QStringLiteral("tipo"));
    const std::optional<int> nameCol = Data->column(QStringLiteral("nombre"));
    if (!Data->Active() || !tipoCol || !nameCol)
        return;
    for (int row : Data->rowsWithInteger(*tipoCol, 1))
        combo.add(Data->text(row, *nameCol).toUpper());
}

void TPaises::cargo_combo_region(common::ComboItems &combo, int region) const
{
    combo.clear();
    QStringList lines{"select nombre from DUA00007"};
    // A region of 0 or less drops the filter and lists all countries; 1 lists those for which
    // es_mercosur is true.
    if (region > 0)
        lines << "where region=:region";
    openStatement(cons, lines, {{"region", region}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString().toUpper());
    cons.Close();
}

void TPaises::listoCodigoDescripcion(ListRows &lista) const
{
    // The list is emptied even when the copy cannot be read, whereas the method of the same name
    // in Tmonedas appends.
    lista.clear();
    const std::optional<int> codeCol = Data->column(QStringLiteral("codigo"));
    const std::optional<int> nameCol = Data->column(QStringLiteral("nombre"));
    if (!Data->Active() || !codeCol || !nameCol)
        return;
    for (int r = 0; r < Data->RecordCount(); ++r)
        lista.append({QString::number(Data->integer(r, *codeCol)), Data->text(r, *nameCol)});
}

QString TPaises::Pais(const QString &typed) const
{
    // Without this test the pattern would be just "%", which fits every name. With "Uru" it is
    // "Uru%".
    if (typed.isEmpty())
        return QString();
    return textBy({"select nombre from DUA00007 where nombre like :v"}, "v", typed + u'%', "nombre");
}

} // namespace norva::model
