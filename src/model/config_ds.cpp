/*
 * Keeps the configuration of the DS database in public fields that cargo reads from configds and
 * salvo writes back. The constructor and cargo also add columns that an existing table may lack,
 * so construct the object and call cargo before salvo. The message counters and captions bypass
 * the fields and go to the table on each call. Writes to the row run inside escribo, and all
 * statements share the query Cons.
 */
#include "config_ds.h"

#include "ds_sql.h"
#include "escribo.h"
#include "tablas.h"

#include <common/db/db_error.h>
#include <common/text_routines.h>

namespace norva::model {

using common::DbError;
using detail::setStatement;

config_ds::config_ds(common::DBConn &db)
    : Cons(db)
{
    agrego_columna_fchmanif();
}

void config_ds::agrego_columna_fchmanif()
{
    tablas::agregoColumnas(Cons, tablas::configds, tablas::Reparacion::Fchmanif);
}

void config_ds::cargo()
{
    setStatement(Cons, {"select * from configds"});
    Cons.Open();
    // With no row the method leaves here, so the idlugar column is not added either.
    if (Cons.Eof()) {
        Cons.Close();
        return;
    }
    ruc = Cons.FieldByName(QStringLiteral("ruc")).AsString();
    nombre = Cons.FieldByName(QStringLiteral("nombre")).AsString();
    // The column is looked for in the open result, because asking for a missing field by name is
    // not an option. The answer is kept in a flag, since the column can be added only after the
    // query is closed.
    const bool faltaIdlugar = !Cons.fieldIndex(QStringLiteral("idlugar"));
    if (!faltaIdlugar)
        idlugar = Cons.FieldByName(QStringLiteral("idlugar")).AsString();
    // The sense is reversed between table and field: 0 in fchmanif means that no date is
    // suggested. salvo turns it back the same way.
    no_sugiere_fecha_manif = Cons.FieldByName(QStringLiteral("fchmanif")).AsInteger() == 0;
    Cons.Close();
    if (faltaIdlugar)
        detail::execStatement(Cons, {tablas::agregoColumna(tablas::configds,
                                                            tablas::columna(tablas::configds, QStringLiteral("idlugar")),
                                                            Cons)});
}

// The cut values are put back into the public fields, so after a save the object shows what was
// stored. It is an update, so without a row in configds nothing is kept.
void config_ds::salvo()
{
    // Cut to what the columns hold; the sender name to the declarant column of
    // the DSs, which it fills.
    ruc = tablas::cortado(tablas::configds, "ruc", ruc);
    nombre = tablas::cortado(tablas::ds000001, "NombreDcl", nombre);
    idlugar = tablas::cortado(tablas::configds, "idlugar", idlugar);
    tablas::Fila fila(tablas::configds);
    fila.pongo("ruc", ruc).pongo("idlugar", idlugar).pongo("fchmanif", no_sugiere_fecha_manif ? 0 : 1).pongo("nombre", nombre);
    escribo(Cons.database(), TrabajoOcupado::Configuracion, QString(), [&] {
        setStatement(Cons, fila.update({}));
        fila.asigno(Cons);
        Cons.ExecSQL();
    });
}

int config_ds::proximo_envio()
{
    return proximo(QStringLiteral("nro_envio"));
}

int config_ds::proximo_mensaje()
{
    return proximo(QStringLiteral("nro_mensaje"));
}

int config_ds::proximo(const QString &columna)
{
    // The update comes first: it locks the row until the commit, so a second
    // connection waits and then reads the number after ours. The commit waits
    // too, on SQLite, for another workstation's reads of the file: both waits
    // end in the same words.
    int v = 0;
    escribo(Cons.database(), TrabajoOcupado::Contadores, QString(), [&] {
        setStatement(Cons, {});
        // A column name cannot be bound as a parameter, so it is joined into the text; the two
        // callers pass fixed names. A null counter counts as 0 and becomes 1.
        Cons.SQL << QStringLiteral(" update configds set ") + columna + QStringLiteral("=coalesce(") + columna
                        + QStringLiteral(",0)+1 where 1 = 1");
        Cons.ExecSQL();
        setStatement(Cons, {});
        Cons.SQL << QStringLiteral("select ") + columna + QStringLiteral(" from configds");
        Cons.Open();
        // The row already holds the raised number, so one is taken off: a stored 5 becomes 6 and 5
        // is returned. A null counter returns 0, and so does a table without a row.
        v = Cons.Eof() ? 0 : Cons.FieldByName(columna).AsInteger() - 1;
        Cons.Close();
    });
    return v;
}

QString config_ds::caption_transportista()
{
    return caption(QStringLiteral("cap_trans"), QStringLiteral("Transportista"));
}

QString config_ds::caption_consignatario()
{
    return caption(QStringLiteral("cap_consig"), QStringLiteral("Consignatario"));
}

QString config_ds::caption(const QString &columna, const QString &porDefecto)
{
    QString texto;
    try {
        // Selecting all columns lets a table without the caption column open normally; fieldIndex
        // then finds it missing and the default is used.
        detail::openStatement(Cons, {"select * from configds"});
    } catch (const DbError &e) {
        // No configuration table yet: the default caption.
        Cons.Close();
        // A missing table is the one error answered with the default; others go on to the caller,
        // with the query already closed.
        if (!e.isMissingObject())
            throw;
        return porDefecto;
    }
    if (!Cons.Eof() && Cons.fieldIndex(columna))
        texto = common::TrimControls(Cons.FieldByName(columna).AsString());
    Cons.Close();
    return texto.isEmpty() ? porDefecto : texto;
}

// Upper or lower case makes no difference, but spaces do. -1 stands for all states, and a name not
// listed here gives 0.
int config_ds::doy_estado(const QString &nombre)
{
    const QString n = nombre.toUpper();
    if (n == QLatin1String("TODAS LAS DS"))
        return -1;
    if (n == QLatin1String("DST CUMPLIDAS"))
        return 7;
    if (n == QLatin1String("DS ENVIADAS A DNA"))
        return 5;
    if (n == QLatin1String("DS CON ERRORES"))
        return 4;
    if (n == QLatin1String("DS NUMERADAS"))
        return 3;
    return 0;
}

} // namespace norva::model
