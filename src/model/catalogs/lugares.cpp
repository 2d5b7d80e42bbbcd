/*
 * Translates between the codes users give to places and the customs places of DUA00132. A place is
 * written as two characters of country, a space and three of place, such as "UY MVD". DS000008,
 * reached through cons_ref on the second connection, links a reference (codigo) to such a place
 * (lugar); the other queries read the customs table. Some lookups try DS000008 first, fall back on
 * the customs table and store what they found, so they can write too. The queries are shared
 * between methods, so values are copied out before a query is closed or opened again.
 */
#include "lugares.h"

#include "../escribo.h"
#include "../tablas.h"

#include <common/text_routines.h>

namespace norva::model {

using namespace detail;

namespace {

// A DUA00132 row with this lugar stands for the country itself and carries its name. Country
// lookups ask for it, and lists of a country's places leave it out.
const QString country = QStringLiteral("000");

// Longer customs names are cut to fit DS000008.nombre.
QString refName(const QString &nombre)
{
    return tablas::cortado(tablas::ds000008, "nombre", nombre);
}

} // namespace

lugares::lugares(common::DBConn &db, common::DBConn &dbCarga)
    : cons(db, true)
    , cons_pais(db, true)
    , cons_ref(dbCarga, true)
    , cons_en_cliente(db, true)
{
}

void lugares::CrearTablas()
{
    execStatement(cons_ref, {tablas::creoTabla(tablas::ds000008, cons_ref)});
}

// Turns a typed code into a place. A reference already in DS000008 answers at once; otherwise the
// text is split into country and place, checked against DUA00132 and remembered. If the table
// holds UY and MVD, a first "UYMVD" gives "UY MVD" and is stored as a reference, so the next call
// ends at the first select. Empty or unknown input gives an empty string.
QString lugares::doy_cod_lugar(const QString &s)
{
    if (s.isEmpty())
        return QString();
    openStatement(cons_ref, {"select * from DS000008 where codigo=:codigo"}, {{"codigo", s}});
    if (!cons_ref.Eof()) {
        const QString lugar = cons_ref.FieldByName("lugar").AsString();
        cons_ref.Close();
        return lugar;
    }
    cons_ref.Close();

    QString t = s;
    t.remove(QLatin1Char(' '));
    QString p;
    QString q;
    // Up to three characters are taken as a place without its country, and the first row with that
    // place supplies the country. When several countries use the same code, the select sets no
    // order between them.
    if (t.size() < 4) {
        openStatement(cons_en_cliente, {"select * from DUA00132 where lugar=:lugar"}, {{"lugar", t}});
        if (!cons_en_cliente.Eof()) {
            p = cons_en_cliente.FieldByName("pais").AsString();
            q = cons_en_cliente.FieldByName("lugar").AsString();
        } else {
            q = t;
        }
        cons_en_cliente.Close();
    } else {
        // Spaces are already gone, so "UY MVD" and "UYMVD" both split into UY and MVD. Characters
        // after the fifth are ignored.
        p = t.left(2);
        q = t.mid(2, 3);
    }

    openStatement(cons, {"select * from DUA00132 where pais=:pais", "and lugar=:lugar"}, {{"pais", p}, {"lugar", q}});
    if (cons.Eof()) {
        cons.Close();
        return QString();
    }
    const QString answer = cons.FieldByName("pais").AsString() + QLatin1Char(' ') + cons.FieldByName("lugar").AsString();
    const QString name = cons.FieldByName("nombre").AsString();
    cons.Close();

    const QString self = p + QLatin1Char(' ') + q;
    // alta_referencia enters escribo again for the same place, so escribo has to accept nested
    // calls.
    escribo(cons_ref.database(), TrabajoOcupado::Lugar, answer, [&] {
        alta_referencia(s, answer, name);
        // The place is also kept under its own code, so that typing either form finds it later.
        // When s was already "UY MVD", alta_referencia has just added that row, or found it, and
        // nothing more is inserted.
        openStatement(cons_ref, {"select * from DS000008 where codigo=:codigo"}, {{"codigo", self}});
        const bool present = !cons_ref.Eof();
        if (!present)
            execStatement(cons_ref,
                          {"insert into DS000008 (codigo,lugar,nombre) values(", ":codigo,", ":lugar,", ":nombre)"},
                          {{"codigo", self}, {"lugar", self}, {"nombre", refName(name)}});
        cons_ref.Close();
    });
    return answer;
}

// Keeps at most one reference per place besides the row where the place stands under its own code.
// If "UY MVD" has the reference MONTE, registering MVDEO deletes MONTE, leaves the "UY MVD" row
// alone and inserts MVDEO. An empty ref removes the reference and makes sure the place's own row
// exists.
void lugares::alta_referencia(const QString &ref, const QString &iso, const QString &nombre)
{
    escribo(cons_ref.database(), TrabajoOcupado::Lugar, iso, [&] {
        if (!ref.isEmpty()) {
            // Registering a place under its own code must not delete its reference, because
            // altaLugar makes that call right after adding one. With a different ref the old row
            // goes first, so repeating the same reference inserts it again with the new name.
            if (ref != iso)
                execStatement(cons_ref, {"delete from DS000008 where", "codigo<>:iso and ", "lugar=:iso"},
                              {{"iso", iso}});
            const QString cut = tablas::cortado(tablas::ds000008, "codigo", ref);
            openStatement(cons_ref, {"select * from DS000008 where", "codigo=:codigo and ", "lugar=:iso"},
                          {{"codigo", cut}, {"iso", iso}});
            // The answer is kept in a variable because the insert runs on the same query and
            // replaces the open result.
            const bool present = !cons_ref.Eof();
            if (!present)
                execStatement(cons_ref,
                              {"insert into DS000008 (codigo,lugar,nombre) values(", ":codigo,", ":iso,", ":nombre)"},
                              {{"codigo", cut}, {"iso", iso}, {"nombre", refName(nombre)}});
        } else {
            openStatement(cons_ref, {"select * from DS000008 where", "codigo=:iso and ", "lugar=:iso"},
                          {{"iso", iso}});
            const bool present = !cons_ref.Eof();
            if (!present)
                execStatement(cons_ref, {"insert into DS000008 (codigo,lugar) values(", ":iso,", ":iso)"},
                              {{"iso", iso}});
            execStatement(cons_ref, {"delete from DS000008 where", "codigo<>:iso and ", "lugar=:iso"}, {{"iso", iso}});
        }
        cons_ref.Close();
    });
}

// The order matters: the first call replaces the reference, and the second adds the place under
// its own code without deleting anything. With an empty codigo the first call already adds that
// row, without a name, and the second then leaves it as it is.
void lugares::altaLugar(const QString &codigo, const QString &lugar, const QString &nombre)
{
    escribo(cons_ref.database(), TrabajoOcupado::Lugar, lugar, [&] {
        alta_referencia(codigo, lugar, nombre);
        alta_referencia(lugar, lugar, nombre);
    });
}

QString lugares::doy_nombre(const QString &pais, const QString &lugar)
{
    const QString c = pais + QLatin1Char(' ') + lugar;
    // The search is by lugar, so a row stored under a user's reference can supply the name as well
    // as the place's own row.
    openStatement(cons_ref, {"select * from DS000008 where lugar=:lugar"}, {{"lugar", c}});
    if (!cons_ref.Eof()) {
        const QString nombre = cons_ref.FieldByName("nombre").AsString();
        cons_ref.Close();
        return nombre;
    }
    cons_ref.Close();
    openStatement(cons, {"select * from DUA00132 where pais=:pais", "and lugar=:lugar"},
                  {{"pais", pais}, {"lugar", lugar}});
    if (cons.Eof()) {
        cons.Close();
        return QString();
    }
    const QString nombre = cons.FieldByName("nombre").AsString();
    cons.Close();
    // Storing the place under its own code lets the next call answer from DS000008.
    alta_referencia(c, c, nombre);
    return nombre;
}

QString lugares::paisPorNombre(const QString &pais) const
{
    openStatement(cons, {"select * from DUA00132 where nombre=:nombre", "and lugar=:lugar"},
                  {{"nombre", pais}, {"lugar", country}});
    const QString code = firstText(cons, "pais");
    const bool found = !cons.Eof();
    cons.Close();
    return found ? code : QString();
}

// Finds the country by its name first, then the place by name within that country. Either step
// failing gives an empty string.
QString lugares::doy_cod_por_nombre(const QString &pais, const QString &lugar) const
{
    openStatement(cons, {"select * from DUA00132 where nombre=:nombre", "and lugar=:lugar"},
                  {{"nombre", pais}, {"lugar", country}});
    if (cons.Eof()) {
        cons.Close();
        return QString();
    }
    const QString p = cons.FieldByName("pais").AsString();
    // Leaving out the country's own row matters when a city has the same name as its country;
    // otherwise the answer could end in 000.
    openStatement(cons, {"select * from DUA00132 where pais=:pais", "and nombre=:nombre", "and lugar<>:lugar"},
                  {{"pais", p}, {"nombre", lugar}, {"lugar", country}});
    if (cons.Eof()) {
        cons.Close();
        return QString();
    }
    const QString answer = cons.FieldByName("pais").AsString() + QLatin1Char(' ') + cons.FieldByName("lugar").AsString();
    cons.Close();
    return answer;
}

// Prefers the user's reference to the customs code. With rows "UY MVD" and MONTE both pointing to
// "UY MVD", the condition codigo<>lugar skips the first and gives MONTE; without a reference the
// customs code is returned.
QString lugares::doy_cod_externo(const QString &pais, const QString &lugar) const
{
    const QString c = doy_cod_por_nombre(pais, lugar);
    openStatement(cons_ref, {"select * from DS000008 where lugar=:lugar", "and codigo<>:lugar"}, {{"lugar", c}});
    const QString answer = cons_ref.Eof() ? c : cons_ref.FieldByName("codigo").AsString();
    cons_ref.Close();
    return answer;
}

void lugares::cargo_paises(common::ComboItems &l) const
{
    l.clear();
    openStatement(cons, {"select * from DUA00132 where lugar=:lugar"}, {{"lugar", country}});
    for (; !cons.Eof(); cons.Next())
        l.add(cons.FieldByName("nombre").AsString());
    cons.Close();
}

// Takes the country's name, not its code. The list is cleared before the lookup, so an unknown
// country leaves it empty; places without a name are skipped.
void lugares::cargo_lugar_por_pais(const QString &pais, common::ComboItems &l) const
{
    l.clear();
    openStatement(cons, {"select * from DUA00132 where nombre=:nombre", "and lugar=:lugar"},
                  {{"nombre", pais}, {"lugar", country}});
    if (cons.Eof()) {
        cons.Close();
        return;
    }
    const QString p = cons.FieldByName("pais").AsString();
    openStatement(cons, {"select * from DUA00132 where pais=:pais", "and lugar<>:lugar", "order by nombre"},
                  {{"pais", p}, {"lugar", country}});
    for (; !cons.Eof(); cons.Next()) {
        const QString name = cons.FieldByName("nombre").AsString();
        if (!name.isEmpty())
            l.add(name);
    }
    cons.Close();
}

void lugares::cargo_combo(common::ComboItems &combo) const
{
    combo.clear();
    // The same reference may be stored for more than one place, so distinct keeps it from being
    // listed twice.
    openStatement(cons_ref, {"select distinct(codigo) from DS000008", "order by codigo"});
    for (; !cons_ref.Eof(); cons_ref.Next())
        combo.add(cons_ref.FieldByName("codigo").AsString());
    cons_ref.Close();
    combo.selectSingle();
}

void lugares::cargo_lugar(common::ComboItems &l) const
{
    l.clear();
    openStatement(cons, {"select * from DUA00132 where lugar<>:lugar order by pais"}, {{"lugar", country}});
    for (; !cons.Eof(); cons.Next())
        l.add(cons.FieldByName("pais").AsString() + QLatin1Char(' ') + cons.FieldByName("lugar").AsString());
    cons.Close();
}

int lugares::doy_cod_pais(const QString &iso) const
{
    // Only the first two characters count, in capitals: "uy mvd" is looked up as UY.
    const QString pais = common::TrimControls(iso.left(2)).toUpper();
    openStatement(cons, {"Select CodPais From DUA00132 Where Pais=:pais", "and lugar=:lugar"},
                  {{"pais", pais}, {"lugar", country}});
    const int result = firstInteger(cons, "CodPais");
    cons.Close();
    return result;
}

QString lugares::doy_ISO_por_Codigo_pais(int pais) const
{
    openStatement(cons, {"select * from DUA00132 where codigo=:codigo", "and lugar=:lugar"},
                  {{"codigo", pais}, {"lugar", country}});
    const QString result = firstText(cons, "pais");
    cons.Close();
    return result;
}

// Any row with that name will do, a place as well as a country, so a city's name gives the code of
// its country.
QString lugares::doyPaisPorNombre(const QString &nombre) const
{
    openStatement(cons, {"select pais from DUA00132 where nombre = :nombre"}, {{"nombre", nombre}});
    const QString result = firstText(cons, "pais");
    cons.Close();
    return result;
}

// Goes from the reference to its place and then to the customs names, giving place and country
// joined by " - ". Without a row for the country, the place's name is returned alone.
QString lugares::doy_nombre_por_codigo_ref(const QString &codigo) const
{
    openStatement(cons_ref, {"select * from DS000008 where codigo=:codigo"}, {{"codigo", codigo}});
    if (cons_ref.Eof()) {
        cons_ref.Close();
        return QString();
    }
    const QString place = cons_ref.FieldByName("lugar").AsString();
    cons_ref.Close();
    // The place is cut by position: in "UY MVD" characters 0 and 1 are the country, 2 is the space
    // and 3 to 5 are the place.
    openStatement(cons, {"select * from DUA00132 where pais=:pais", "and lugar=:lugar"},
                  {{"pais", place.left(2)}, {"lugar", place.mid(3, 3)}});
    if (cons.Eof()) {
        cons.Close();
        return QString();
    }
    const QString name = cons.FieldByName("nombre").AsString();
    cons.Close();
    openStatement(cons_pais, {"select * from DUA00132 where pais=:pais", "and lugar=:lugar"},
                  {{"pais", place.left(2)}, {"lugar", country}});
    const QString answer = cons_pais.Eof() ? name : name + QStringLiteral(" - ") + cons_pais.FieldByName("nombre").AsString();
    cons_pais.Close();
    return answer;
}

// Takes the country's code, unlike cargo_lugar_por_pais, and gives rows of place code and name.
void lugares::cargoLugarPorPais(const QString &pais, ListRows &lista) const
{
    lista.clear();
    openStatement(cons, {"select lugar, nombre from DUA00132 where pais = :pais", "and lugar <> :lugar"},
                  {{"pais", pais}, {"lugar", country}});
    for (; !cons.Eof(); cons.Next())
        lista.append({cons.FieldByName("lugar").AsString(), cons.FieldByName("nombre").AsString()});
    cons.Close();
}

// All three values must match, so nombre has to be passed as DS000008 holds it, which may be a
// shortened form.
void lugares::eliminarReferencia(const QString &lugar, const QString &nombre, const QString &ref)
{
    execStatement(cons_ref, {"delete from DS000008", "where codigo = :codigo", "and lugar = :lugar", "and nombre = :nombre"},
                  {{"codigo", ref}, {"lugar", lugar}, {"nombre", nombre}});
}

// Checks codigo, so a user's reference counts as well as a place's own code.
bool lugares::esta_lugar(const QString &lugar) const
{
    openStatement(cons_ref, {"select * from DS000008", "where codigo=:codigo"}, {{"codigo", lugar}});
    const bool result = !cons_ref.Eof();
    cons_ref.Close();
    return result;
}

// Expects the form with the space. "UYMVD" would be read as UY and VD, whereas doy_cod_lugar
// accepts both forms.
bool lugares::existe_iso(const QString &cod_iso) const
{
    openStatement(cons, {"select * from DUA00132", "where pais=:pais", "and lugar=:lugar"},
                  {{"pais", cod_iso.left(2)}, {"lugar", cod_iso.mid(3, 3)}});
    const bool result = !cons.Eof();
    cons.Close();
    return result;
}

QString lugares::nombre_extendido(const QString &lugar) const
{
    openStatement(cons_ref, {"select nombre from DS000008", "where codigo=:codigo"}, {{"codigo", lugar}});
    const QString result = firstText(cons_ref, "nombre");
    cons_ref.Close();
    return result;
}

// ocurrencias tells the caller whether the answer is unique: above 1, several rows share the place
// code and the result is just the first one read. With no row the result is empty.
QString lugares::doy_iso_por_lugar(const QString &lugar, int &ocurrencias) const
{
    openStatement(cons, {"select * from DUA00132", "where lugar=:lugar"}, {{"lugar", lugar}});
    ocurrencias = cons.RecordCount();
    const QString result = cons.Eof() ? QString() : cons.FieldByName("pais").AsString() + QLatin1Char(' ') + lugar;
    cons.Close();
    return result;
}

// Country rows are not left out, so a country's name can give a code ending in 000.
QString lugares::doy_iso_por_ciudad(const QString &nombre) const
{
    openStatement(cons, {"select pais, lugar from DUA00132", "where nombre = :nombre"}, {{"nombre", nombre}});
    const QString result = cons.Eof() ? QString()
                                      : cons.FieldByName("pais").AsString() + QLatin1Char(' ')
                                            + cons.FieldByName("lugar").AsString();
    cons.Close();
    return result;
}

void lugares::cargo_lista_por_texto(const QString &texto, ListRows &lista) const
{
    const QString text = common::TrimControls(texto);
    // A text of one or two characters returns before the list is cleared, so the rows of the
    // previous search stay in it.
    if (text.size() <= 2)
        return;
    lista.clear();
    openStatement(cons, {"select * from DUA00132", QString(QStringLiteral("where nombre like :patron") + QLatin1String(tablas::escapeLike)),
                         "and lugar<>:lugar", "order by nombre"},
                  {{"patron", tablas::contiene(text)}, {"lugar", country}});
    // The third column holds the country's code at first. Once the query is closed, the loop below
    // replaces it with the name, at the cost of one more select per row.
    QList<QStringList> rows;
    for (; !cons.Eof(); cons.Next()) {
        rows.append({cons.FieldByName("nombre").AsString(),
                     cons.FieldByName("pais").AsString() + QLatin1Char(' ') + cons.FieldByName("lugar").AsString(),
                     cons.FieldByName("pais").AsString()});
    }
    cons.Close();
    for (QStringList &row : rows) {
        row[2] = nombre_del_pais(row[2]);
        lista.append(row);
    }
}

// A country code without its own row gives the fixed text "Desconocido" instead of an empty name.
QString lugares::nombre_del_pais(const QString &cod_pais) const
{
    openStatement(cons_pais, {"select * from DUA00132", "where pais=:pais", "and lugar=:lugar"},
                  {{"pais", cod_pais}, {"lugar", country}});
    const QString result = cons_pais.Eof() ? QStringLiteral("Desconocido") : cons_pais.FieldByName("nombre").AsString();
    cons_pais.Close();
    return result;
}

// Adds to whatever lista already holds, so the caller clears it when needed. Country rows are
// included, with codes such as "UY 000".
void lugares::listoCodigoDescripcion(ListRows &lista) const
{
    openStatement(cons, {"select pais, lugar, nombre from DUA00132", "order by pais, lugar"});
    for (; !cons.Eof(); cons.Next())
        lista.append({cons.FieldByName("pais").AsString() + QLatin1Char(' ') + cons.FieldByName("lugar").AsString(),
                      cons.FieldByName("nombre").AsString()});
    cons.Close();
}

void lugares::listoReferencias(ListRows &lista) const
{
    lista.clear();
    // Rows where a place stands under its own code are left out, which leaves the references users
    // gave. Each row lists name, place and reference, in that order.
    openStatement(cons_ref, {"select * from DS000008", "where codigo <> lugar ", "order by nombre"});
    for (; !cons_ref.Eof(); cons_ref.Next())
        lista.append({cons_ref.FieldByName("nombre").AsString(), cons_ref.FieldByName("lugar").AsString(),
                      cons_ref.FieldByName("codigo").AsString()});
    cons_ref.Close();
}

// Returns the customs name of the pair, so an empty answer means that no row was found or that its
// name is empty.
QString lugares::verificar_cod_externo(const QString &codPais, const QString &codLugar) const
{
    openStatement(cons, {"select nombre from DUA00132", "where pais = :pais", "and lugar = :lugar"},
                  {{"pais", codPais}, {"lugar", codLugar}});
    const QString result = firstText(cons, "nombre");
    cons.Close();
    return result;
}

} // namespace norva::model
