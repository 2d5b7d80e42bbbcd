/*
 * Turns the declarations of tablas.h into SQL and makes row values fit their columns. Schema work
 * builds a statement from a Tabla and runs it on the caller's query; ddl decides which failures go
 * up, while creo lets them all through. For rows, Fila passes each text through valido, and
 * cortado where the column is text, as it is set; insert or update then gives the statement and
 * asigno binds the values. Statement texts are kept in one map shared by all Fila objects and
 * keyed by the addresses of tables and columns, so a Tabla used with Fila must live as long as the
 * program.
 */
#include "tablas.h"

#include "ds_sql.h"
#include "escribo.h"

#include <common/db/db_catalog.h>
#include <common/db/db_conn.h>
#include <common/db/db_error.h>
#include <common/db/kor_query.h>

#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>
#include <stdexcept>

namespace norva::model::tablas {

bool esTexto(const Columna &c)
{
    return c.tipo == Tipo::Texto;
}

bool esEntero(const Columna &c)
{
    if (c.tipo == Tipo::Entero)
        return true;
    if (c.tipo != Tipo::Propio)
        return false;
    // The declared type name decides: "smallint" and "int" contain "int" and count as integers,
    // "float" does not.
    const QString propio = QString::fromLatin1(c.propio).toLower();
    return propio.contains(QLatin1String("int"));
}

QString tipoSql(const Columna &c, const common::TKorQuery &q)
{
    switch (c.tipo) {
    case Tipo::Entero:
        return QStringLiteral("integer");
    case Tipo::Texto:
        return QStringLiteral("varchar(%1)").arg(c.ancho);
    case Tipo::Real:
        return q.DoubleDef();
    case Tipo::FechaHora:
        // PostgreSQL has no type datetime; its timestamp is the same thing.
        return q.database().dbmsName() == QLatin1String("PostgreSQL") ? QStringLiteral("timestamp")
                                                                      : QStringLiteral("datetime");
    case Tipo::Propio:
        break;
    }
    return QString::fromLatin1(c.propio);
}

QString creoTabla(const Tabla &t, const common::TKorQuery &q)
{
    QStringList columnas;
    for (const Columna &c : t.columnas) {
        // MatTractor of ds000001 (step 4) is included, fechaIngreso (step 6) is left out.
        if (c.enEsquemaNuevo())
            columnas << QString::fromLatin1(c.nombre) + QLatin1Char(' ') + tipoSql(c, q);
    }
    return QStringLiteral("create table %1 (%2)").arg(QLatin1String(t.nombre), columnas.join(QStringLiteral(", ")));
}

QString agregoColumna(const Tabla &t, const Columna &c, const common::TKorQuery &q)
{
    // No default is given, so rows already in the table hold null in the new column.
    return QStringLiteral("alter table %1 add %2 %3").arg(QLatin1String(t.nombre), QLatin1String(c.nombre), tipoSql(c, q));
}

QString creoIndice(const Tabla &t, const Indice &i)
{
    return QStringLiteral("create %1index %2 on %3 (%4)")
        .arg(i.unico ? QStringLiteral("unique ") : QString(), QLatin1String(i.nombre), QLatin1String(t.nombre),
             QLatin1String(i.columnas));
}

void creo(common::TKorQuery &q, const Tabla &t)
{
    // Run directly and not through ddl: a failed create must not be dropped, since the indexes
    // need the table.
    detail::execStatement(q, {creoTabla(t, q)});
    for (const Indice &i : t.indices) {
        if (i.enEsquemaNuevo)
            detail::execStatement(q, {creoIndice(t, i)});
    }
}

void ddl(common::TKorQuery &q, const Tabla &t, const QString &sql, bool subeError)
{
    try {
        detail::execStatement(q, {sql});
    } catch (const common::DbError &e) {
        // Closed before the error is judged, because after a dropped failure the caller goes on
        // with the same query.
        q.Close();
        if (e.isLockTimeout())
            throw ocupado(e, TrabajoOcupado::Tabla, QLatin1String(t.nombre));
        if (subeError || e.isLostConnection())
            throw;
    }
}

bool tieneIndice(common::TKorQuery &q, const Tabla &t, const char *indice)
{
    // Compared without case because the names are sent unquoted and PostgreSQL stores those in
    // lower case: DS000002PX is ds000002px in its catalog.
    return common::indexNames(q.database(), QLatin1String(t.nombre)).contains(QLatin1String(indice), Qt::CaseInsensitive);
}

bool existe(common::TKorQuery &q, const Tabla &t, const Columna &c)
{
    // The catalog, not a select on the table: that would wait behind another
    // workstation's open transaction on it.
    return common::columnNames(q.database(), QLatin1String(t.nombre))
        .contains(QLatin1String(c.nombre), Qt::CaseInsensitive);
}

void agregoColumnas(common::TKorQuery &q, const Tabla &t, Reparacion r, bool subeError)
{
    // On a missing table existe answers false for each column, so without this test every alter
    // would be tried and fail.
    if (!detail::tableExists(q.database(), QLatin1String(t.nombre)))
        return;
    for (const Columna &c : t.columnas) {
        // The repair is compared first, so the catalog is read only for columns this repair
        // brings. Skipping those present lets the repair run at each start.
        if (c.reparacion != r || existe(q, t, c))
            continue;
        ddl(q, t, agregoColumna(t, c, q), subeError);
    }
}

const Columna &columna(const Tabla &t, const QString &nombre)
{
    for (const Columna &c : t.columnas) {
        if (nombre.compare(QLatin1String(c.nombre), Qt::CaseInsensitive) == 0)
            return c;
    }
    throw std::logic_error("no column " + nombre.toStdString() + " in table " + t.nombre);
}

QString valido(const QString &texto)
{
    // A well-formed pair also counts as surrogates here, so such a text takes the loop below and
    // comes out unchanged.
    const bool sano = std::none_of(texto.cbegin(), texto.cend(), [](QChar ch) { return ch.isNull() || ch.isSurrogate(); });
    if (sano)
        return texto;
    QString limpio;
    limpio.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar ch = texto.at(i);
        // A NUL ends the text for the driver and the database: what follows would be lost.
        if (ch.isNull())
            continue;
        // The low half is consumed together with the high one. A high half followed by another
        // high half is replaced alone, and the second is judged on the next pass.
        if (ch.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            limpio += ch;
            limpio += texto.at(++i);
        } else if (ch.isSurrogate()) {
            // Half a pair is no character: PostgreSQL refuses it, SQLite stores garbage.
            limpio += QChar(QChar::ReplacementCharacter);
        } else {
            limpio += ch;
        }
    }
    return limpio;
}

QString cortado(const Columna &c, const QString &texto)
{
    // Cleaned before it is measured: removed NULs take up no width, and a high half left in the
    // text is sure to have its low half after it.
    QString limpio = valido(texto);
    if (c.tipo != Tipo::Texto || limpio.size() <= c.ancho)
        return limpio;
    // Never between the halves of a pair: the cut drops the whole character.
    qsizetype n = c.ancho;
    // With width 4 and "abc" plus a pair (5 units), unit 3 is the high half, so n drops to 3 and
    // "abc" is stored.
    if (n > 0 && limpio.at(n - 1).isHighSurrogate())
        --n;
    return limpio.left(n);
}

QString cortado(const Tabla &t, const char *nombre, const QString &texto)
{
    return cortado(columna(t, QString::fromLatin1(nombre)), texto);
}

QString contiene(const QString &texto)
{
    // '!' needs no escaping in any SQL string literal, unlike the backslash.
    QString patron;
    patron.reserve(texto.size() + 2);
    patron += QLatin1Char('%');
    // "50%_a!" becomes "%50!%!_a!!%". An empty text gives "%%", which matches every value that is
    // not null.
    for (const QChar ch : texto) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('!'))
            patron += QLatin1Char('!');
        patron += ch;
    }
    patron += QLatin1Char('%');
    return patron;
}

// Appends without looking for an earlier value, so set each column once; a second call would name
// it twice in the statement. A string for a column that is not text is cleaned but not cut.
Fila &Fila::pongo(const char *nombre, const QVariant &valor)
{
    const Columna *encontrada = buscoColumna(m_tabla, nombre);
    if (!encontrada)
        throw std::logic_error(std::string("no column ") + nombre + " in table " + m_tabla.nombre);
    const Columna &c = *encontrada;
    if (c.tipo == Tipo::Texto)
        m_valores.emplace_back(&c, QVariant(cortado(c, valor.toString())));
    else if (valor.metaType().id() == QMetaType::QString)
        m_valores.emplace_back(&c, QVariant(valido(valor.toString())));
    else
        m_valores.emplace_back(&c, valor);
    return *this;
}

// A collection saves every row with the same columns: each statement's text
// is made once per table and column list, not once per row.
QStringList Fila::hecha(const void *forma, std::initializer_list<const char *> claves,
                        QStringList (Fila::*hago)(std::initializer_list<const char *>) const) const
{
    static std::map<std::vector<const void *>, QStringList> hechas;
    std::vector<const void *> clave{&m_tabla, forma};
    for (const auto &[c, valor] : m_valores)
        clave.push_back(c);
    // Separates the columns set from the keys; without it, setting a and b with no key would share
    // an entry with setting a with key b.
    clave.push_back(nullptr);
    for (const char *k : claves)
        clave.push_back(buscoColumna(m_tabla, k));
    auto [it, nueva] = hechas.try_emplace(std::move(clave));
    if (nueva)
        it->second = (this->*hago)(claves);
    return it->second;
}

QStringList Fila::insert() const
{
    // Only the address matters: it is the same on every call and differs from the one in update,
    // which keeps the two kinds of statement apart in the map.
    static const char forma = 'i';
    return hecha(&forma, {}, &Fila::hagoInsert);
}

QStringList Fila::update(std::initializer_list<const char *> claves) const
{
    static const char forma = 'u';
    return hecha(&forma, claves, &Fila::hagoUpdate);
}

// The keys go unused; the parameter is there so that hecha can call this and hagoUpdate through
// one pointer type.
QStringList Fila::hagoInsert(std::initializer_list<const char *>) const
{
    QStringList nombres;
    QStringList marcas;
    for (const auto &[c, valor] : m_valores) {
        nombres << QString::fromLatin1(c->nombre);
        marcas << QLatin1Char(':') + QString::fromLatin1(c->nombre);
    }
    return {QStringLiteral("insert into %1 (%2)").arg(QLatin1String(m_tabla.nombre), nombres.join(QLatin1Char(','))),
            QStringLiteral("values (%1)").arg(marcas.join(QLatin1Char(',')))};
}

// With id, NroLin and valor set on ds000002 and keys id and nrolin, gives "update ds000002 set
// valor=:valor" and "where id=:id and NroLin=:NroLin". Keys stay out of the set list, matched
// without case.
QStringList Fila::hagoUpdate(std::initializer_list<const char *> claves) const
{
    auto esClave = [&](const Columna *c) {
        for (const char *k : claves) {
            if (mismoNombre(k, c->nombre))
                return true;
        }
        return false;
    };
    QStringList asignaciones;
    for (const auto &[c, valor] : m_valores) {
        if (!esClave(c))
            asignaciones << QString::fromLatin1(c->nombre) + QStringLiteral("=:") + QString::fromLatin1(c->nombre);
    }
    QStringList condiciones;
    for (const char *k : claves) {
        // Taken from the table so that the placeholder has the declared spelling, the one asigno
        // binds; an unknown key throws.
        const Columna &c = columna(m_tabla, QString::fromLatin1(k));
        condiciones << QString::fromLatin1(c.nombre) + QStringLiteral("=:") + QString::fromLatin1(c.nombre);
    }
    return {QStringLiteral("update %1 set %2").arg(QLatin1String(m_tabla.nombre), asignaciones.join(QStringLiteral(", "))),
            condiciones.isEmpty() ? QStringLiteral("where 1 = 1") // every row: the query object refuses an update without where
                                  : QStringLiteral("where ") + condiciones.join(QStringLiteral(" and "))};
}

void Fila::asigno(common::TKorQuery &q) const
{
    // Binds the key values of an update too, which is why pongo must have set them.
    for (const auto &[c, valor] : m_valores)
        q.ParamByName(QString::fromLatin1(c->nombre), valor);
}

} // namespace norva::model::tablas
