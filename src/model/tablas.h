#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace norva::common {
class TKorQuery;
}

// Every table the program creates or repairs, written once: its columns with
// their type and width and the schema step or repair that brings each to an
// older database, and its indexes. The create statements, the upgrade ladder,
// the repairs, the column lists of loads and saves and the width constants of
// the dialogs all come from here.
namespace norva::model::tablas {

enum class Tipo {
    Entero,    // integer
    Texto,     // varchar(ancho)
    Real,      // the dialect's double
    FechaHora, // datetime; timestamp on PostgreSQL
    Propio,    // the type written in the column (customs tables made as others made them)
};

// What adds a column, index or table to a database that lacks it, besides the
// upgrade ladder: a repair run at start.
enum class Reparacion {
    Ninguna,
    PrecintoA,
    EmpresaDestinataria,
    Ds000010,
    Ds000011,
    ContenedorAsoc,
    Indices,
    FechaIngresado,
    TiposModificacion,
    PaisDestino,
    Vinculos,
    IndicesIdDs, // the DST associations and the documents, by DS id
    ViaTransporte,
    ValorMoneda,  // the line collection
    Idlugar,      // the configuration row
    Fchmanif,     // the configuration row
    Errores,      // the answer-error holder
    Asocia,       // the operation-types catalog
    Granel,       // the package-kind catalog
    CodigoPais,   // the country catalog
    Referencias,  // the country catalog
    Monedas,      // the currency catalog
    Certificados, // the customs-document catalog
};

// The schema step of a complete schema: the upgrade ladder stops there.
inline constexpr int pasoCompleto = 5;
// The highest step this program knows: the ladder's last step (from 6) leaves 7.
// A database at a later step was written by a newer program.
inline constexpr int pasoMaximo = 7;

struct Columna
{
    const char *nombre;
    Tipo tipo;
    int ancho = 0; // text columns
    // The ladder step (the value of ult_act it starts from) that adds the
    // column to an older table; 0 when the table is made with it.
    int paso = 0;
    Reparacion reparacion = Reparacion::Ninguna;
    const char *propio = nullptr; // Tipo::Propio

    // Whether a new database has it: the columns of the steps below the
    // complete one. A later step's column is only for a database already there.
    constexpr bool enEsquemaNuevo() const { return paso < pasoCompleto; }
};

struct Indice
{
    const char *nombre;
    bool unico;
    const char *columnas; // "id,orden"
    Reparacion reparacion;
    // False for an index whose name an older one of the same table already takes.
    bool enEsquemaNuevo = true;
};

struct Tabla
{
    const char *nombre;
    std::span<const Columna> columnas;
    std::span<const Indice> indices = {};
    int paso = 0; // the ladder step that creates the table; 0 when none does
    Reparacion reparacion = Reparacion::Ninguna;
};

constexpr char minuscula(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Names are matched without case, as the databases do.
constexpr bool mismoNombre(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b) {
        if (minuscula(*a) != minuscula(*b))
            return false;
    }
    return *a == *b;
}

constexpr const Columna *buscoColumna(const Tabla &tabla, const char *nombre)
{
    for (const Columna &c : tabla.columnas) {
        if (mismoNombre(c.nombre, nombre))
            return &c;
    }
    return nullptr;
}

// The two look-ups below hold no pointer to the column they find: GCC 12
// cannot compare one with null in a constant expression once the null
// sanitizers are on.

// The width of a text column; a name that is not a text column of the table
// does not compile.
consteval int ancho(const Tabla &tabla, const char *nombre)
{
    for (const Columna &c : tabla.columnas) {
        if (mismoNombre(c.nombre, nombre) && c.tipo == Tipo::Texto)
            return c.ancho;
    }
    throw "not a text column of the table";
}

// The name of a column as declared, for reading it from a loaded row; a name
// that is not a column of the table does not compile.
consteval const char *col(const Tabla &tabla, const char *nombre)
{
    for (const Columna &c : tabla.columnas) {
        if (mismoNombre(c.nombre, nombre))
            return c.nombre;
    }
    throw "not a column of the table";
}

using enum Tipo;
using R = Reparacion;

// ---- DS database ----

inline constexpr Columna columnasConfigds[] = {
    {"ult_act", Entero},
    {"ruc", Texto, 12},
    {"nombre", Texto, 100},
    {"nro_envio", Entero},
    {"nro_mensaje", Entero},
    {"cap_trans", Texto, 200},
    {"cap_consig", Texto, 200},
    {"idlugar", Texto, 4, 0, R::Idlugar},
    {"fchmanif", Entero, 0, 0, R::Fchmanif},
};
inline constexpr Tabla configds{"configds", columnasConfigds};

inline constexpr Columna columnasDs000001[] = {
    {"id", Entero},
    {"Numero", Texto, 30},
    {"NombreDcl", Texto, 30},
    {"AnoEnv", Entero},
    {"NroEnv", Entero},
    {"CodAdu", Entero},
    {"TpoTmt", Texto, 1},
    {"Transportista", Texto, 30},
    {"TpoRgC", Texto, 1},
    {"DepDes", Texto, 4},
    {"ManDes", Texto, 8},
    {"FechaManDes", Texto, 8},
    {"DS", Entero},
    {"estado", Entero},
    {"numerado", Texto, 8},
    // Made with the table; the step from 4 adds them to tables made before them.
    {"MatTractor", Texto, 25, 4},
    {"MatSemi", Texto, 25, 4},
    {"MatZorra", Texto, 25, 4},
    {"CLIENTE", Texto, 200, 1},
    {"tipo_manif", Entero, 0, 3},
    {"tipo_transp", Entero, 0, 3},
    {"depo_manif", Entero, 0, 3},
    {"empresa_destinataria", Texto, 100, 0, R::EmpresaDestinataria},
    {"fechaingresado", Texto, 8, 0, R::FechaIngresado},
    {"idtransaccion", Texto, 100, 0, R::TiposModificacion},
    {"tipomodificacion", Texto, 3, 0, R::TiposModificacion},
    // The entry transport of a D.S.E., written into its message.
    {"viaTransporte", Entero, 0, 0, R::ViaTransporte},
    // Only a database already at step 6 gets it; nothing reads it.
    {"fechaIngreso", FechaHora, 0, 6},
};
inline constexpr Indice indicesDs000001[] = {
    {"DS000001PX", true, "ID", R::Indices},
    {"DS000001X01", false, "numero", R::Indices},
    {"DS000001X02", false, "nombredcl,estado", R::Indices},
    {"DS000001X03", false, "anoenv,nroenv", R::Indices},
};
inline constexpr Tabla ds000001{"ds000001", columnasDs000001, indicesDs000001};

inline constexpr Columna columnasDs000002[] = {
    {"id", Entero},
    {"NroLin", Entero},
    {"PuerEmb", Texto, 6},
    {"PuerDes", Texto, 6},
    {"MARCAS", Texto, 60},
    {"Descripcion", Texto, 85},
    {"TpoBul", Texto, 3},
    {"CntBul", Real},
    {"PesBru", Real},
    {"DTDCons", Entero},
    {"NdCons", Texto, 12},
    {"NbCons", Texto, 60},
    {"tiporeg", Texto, 1},
    {"ESTADO", Entero},
    {"valor", Real, 0, 0, R::ValorMoneda},
    {"moneda", Entero, 0, 0, R::ValorMoneda},
    {"YMDDPARARA", Texto, 10, 2},
    {"paisdestino", Entero, 0, 0, R::PaisDestino},
    {"puertodescarga", Texto, 20, 0, R::PaisDestino},
};
inline constexpr Indice indicesDs000002[] = {
    {"DS000002PX", true, "id,nrolin", R::Indices},
};
inline constexpr Tabla ds000002{"ds000002", columnasDs000002, indicesDs000002};

inline constexpr Columna columnasDs000003[] = {
    {"codigo", Texto, 1},
    {"nombre", Texto, 30},
    {"TIPO", Texto, 1},
    {"ASOCIA", Entero, 0, 0, R::Asocia},
};
inline constexpr Indice indicesDs000003[] = {
    {"DS000003X01", false, "codigo", R::Indices},
};
inline constexpr Tabla ds000003{"ds000003", columnasDs000003, indicesDs000003};

inline constexpr Columna columnasDs000004[] = {
    {"ID", Entero},
    {"LINEA", Entero},
    {"ORDEN", Entero},
    {"TIPO_TRANSPORTE", Entero},
    {"TIPO_MANIF", Entero},
    {"NUMERO_MANIF", Texto, 8},
    {"COD_RECINTO", Texto, 4},
    {"ARRIBO", Texto, 8},
    {"NUMERO_CONOC", Texto, 25},
    {"NUMERO_LINEA", Entero},
    {"COD_DEPO", Texto, 4},
    {"ANO_MOV", Entero},
    {"NRO_STOCK", Real},
    {"CANT_BULTOS", Real},
    {"BRUTO", Real},
    {"TIPO_REG", Texto, 1},
    {"TIPO", Entero},
    {"ESTADO", Entero},
};
inline constexpr Indice indicesDs000004[] = {
    {"DS000004PX", true, "id,linea,orden", R::Indices},
};
inline constexpr Tabla ds000004{"ds000004", columnasDs000004, indicesDs000004};

inline constexpr Columna columnasDs000005[] = {
    {"ID", Entero},
    {"Orden", Entero},
    {"Numero", Texto, 17},
    {"Tamano", Texto, 10},
    {"TIPO_REG", Texto, 1},
    {"ESTADO", Entero},
};
inline constexpr Indice indicesDs000005[] = {
    {"DS000005PX", true, "id,orden", R::Indices},
};
inline constexpr Tabla ds000005{"ds000005", columnasDs000005, indicesDs000005};

inline constexpr Columna columnasDs000006[] = {
    {"ID", Entero},
    {"LINEA", Entero},
    {"LINEA_ASOC", Entero},
    {"ORDEN", Entero},
    {"LINEA_CONTENEDOR", Entero},
    {"CANT_BULTOS", Real},
    {"PESO_BRUTO", Real},
    {"TIPO_REG", Texto, 1},
    {"ESTADO", Entero},
    {"contenedor", Texto, 20, 0, R::ContenedorAsoc},
};
// The repair that adds the container numbers runs before the indexes and
// takes the name DS000006PX; the unique index of that name only exists on a
// database that had the numbers before it got its indexes. The last index
// serves the load, which reads a DS's links in (linea, linea_asoc, orden) order.
inline constexpr Indice indicesDs000006[] = {
    {"ds000006PX", false, "id,linea_contenedor", R::ContenedorAsoc},
    {"DS000006PX", true, "id,linea,linea_asoc,orden", R::Indices, false},
    {"DS000006X01", false, "id,linea,linea_asoc,orden", R::Vinculos},
};
inline constexpr Tabla ds000006{"ds000006", columnasDs000006, indicesDs000006};

inline constexpr Columna columnasDs000007[] = {
    {"ID", Entero},
    {"ID_Contenedor", Entero},
    {"orden", Entero},
    {"precinto", Texto, 10},
    {"tipo_reg", Texto, 1},
    {"estado", Entero},
    {"precintoA", Texto, 20, 0, R::PrecintoA},
};
inline constexpr Indice indicesDs000007[] = {
    {"DS000007PX", true, "id,id_contenedor,orden", R::Indices},
};
inline constexpr Tabla ds000007{"ds000007", columnasDs000007, indicesDs000007};

inline constexpr Columna columnasDs000010[] = {
    {"id_ds", Entero},   {"linea_ds", Entero}, {"orden", Entero},   {"conoc", Entero},        {"linea", Entero},
    {"bultos", Real},    {"estado", Entero},   {"numerado", Entero}, {"operacion", Texto, 1},
};
// Every load, save and delete selects a DS's rows by its id, then by line and
// order; without an index each reads the whole table. Not unique: two DST
// associations may share a line and order.
inline constexpr Indice indicesDs000010[] = {
    {"DS000010X01", false, "id_ds,linea_ds,orden", R::IndicesIdDs},
};
inline constexpr Tabla ds000010{"ds000010", columnasDs000010, indicesDs000010, 3, R::Ds000010};

inline constexpr Columna columnasDs000011[] = {
    {"id_ds", Entero},
    {"linea_ds", Entero},
    {"orden", Entero},
    {"coddocumento", Texto, 4},
    {"numdocumnento", Texto, 25},
    {"imagen", Entero},
    {"tiporeg", Texto, 1},
};
// As for ds000010; not unique, so that no row an older program wrote keeps it from being made.
inline constexpr Indice indicesDs000011[] = {
    {"DS000011X01", false, "id_ds,linea_ds,orden", R::IndicesIdDs},
};
inline constexpr Tabla ds000011{"ds000011", columnasDs000011, indicesDs000011, 4, R::Ds000011};

inline constexpr Columna columnasDs000012[] = {
    {"iD_dS", Entero},
    {"orden", Entero},
    {"CODIGOERROR", Texto, 4},
    {"DESCRIPCION", Texto, 200},
    {"AYUDA", Texto, 200},
    {"TIPO_ERROR", Texto, 1},
    {"VIAJE", Entero, 0, 4},
};
inline constexpr Indice indicesDs000012[] = {
    {"ds000012PX", true, "iD_dS,orden", R::Errores},
};
inline constexpr Tabla ds000012{"ds000012", columnasDs000012, indicesDs000012, 0, R::Errores};

inline constexpr Columna columnasDs000013[] = {
    {"codigo", Texto, 3},
    {"nombre", Texto, 200},
    {"tipo", Texto, 1},
};
inline constexpr Indice indicesDs000013[] = {
    {"ds000013PX", true, "codigo", R::TiposModificacion},
};
inline constexpr Tabla ds000013{"ds000013", columnasDs000013, indicesDs000013, 0, R::TiposModificacion};

inline constexpr Columna columnasDua00062[] = {
    {"nombre", Texto, 30}, {"direccion", Texto, 30}, {"ruc", Texto, 12}, {"mail", Texto, 200}, {"tipo_doc", Entero},
};
inline constexpr Tabla dua00062{"DUA00062", columnasDua00062};

inline constexpr Columna columnasDua00004[] = {
    {"TIPO", Entero},
    {"CODIGO", Texto, 12},
    {"NOMBRE", Texto, 30},
};
inline constexpr Tabla dua00004{"DUA00004", columnasDua00004};

inline constexpr Columna columnasDs000008[] = {
    {"codigo", Texto, 6},
    {"lugar", Texto, 6},
    {"nombre", Texto, 40},
};
inline constexpr Tabla ds000008{"DS000008", columnasDs000008};

// ---- customs database ----

inline constexpr Columna columnasDua00002[] = {
    {"codigo", Entero}, {"nombre", Texto, 60}, {"desde", Texto, 8}, {"hasta", Texto, 8}, {"amparo", Entero},
};
inline constexpr Tabla dua00002{"DUA00002", columnasDua00002};

inline constexpr Columna columnasDua00003[] = {
    {"codigo", Entero},
    {"nombre", Texto, 40},
    {"costo", Entero},
    {"terr", Entero},
};
inline constexpr Tabla dua00003{"DUA00003", columnasDua00003};

inline constexpr Columna columnasDua00006[] = {
    {"codigo", Entero},
    {"nombre", Texto, 40},
    {"codigo_dgi", Texto, 10},
};
inline constexpr Tabla dua00006{"DUA00006", columnasDua00006};

inline constexpr Columna columnasDua00007[] = {
    {"codigo", Entero},
    {"nombre", Texto, 60},
    {"codigo_pais", Texto, 2, 0, R::CodigoPais},
    {"codigo_latu", Entero},
    {"tipo", Entero},
    {"region", Entero},
    {"prefijo", Texto, 10},
};
inline constexpr Tabla dua00007{"DUA00007", columnasDua00007};

inline constexpr Columna columnasDua00007R[] = {
    {"codigo", Entero},
    {"referencia", Texto, 100},
};
inline constexpr Indice indicesDua00007R[] = {
    {"DUA00007RPX", true, "codigo", R::Referencias},
};
inline constexpr Tabla dua00007R{"DUA00007R", columnasDua00007R, indicesDua00007R, 0, R::Referencias};

inline constexpr Columna columnasDua00014[] = {
    {"codigo", Entero},      {"nombre", Texto, 60}, {"aduana", Entero},
    {"facturacion", Entero}, {"desglose", Entero},  {"depo_zf", Entero},
};
inline constexpr Tabla dua00014{"DUA00014", columnasDua00014};

inline constexpr Columna columnasDua00016[] = {
    {"codigo", Texto, 3},
    {"nombre", Texto, 40},
    {"Cod_Externo", Texto, 3},
    {"granel", Entero, 0, 0, R::Granel},
};
inline constexpr Tabla dua00016{"DUA00016", columnasDua00016};

inline constexpr Columna columnasCarga022[] = {
    {"codigo", Texto, 4}, {"nombre", Texto, 40}, {"frio", Texto, 1},
    {"Largo", Entero},    {"Tara", Real},        {"teus", Entero},
};
inline constexpr Tabla carga022{"CARGA022", columnasCarga022};

inline constexpr Columna columnasDua00132[] = {
    {"pais", Texto, 2}, {"lugar", Texto, 3}, {"nombre", Texto, 60}, {"CodPais", Entero}, {"codigo", Entero},
};
inline constexpr Tabla dua00132{"DUA00132", columnasDua00132};

inline constexpr Columna columnasD0000010[] = {
    {"codigo", Entero},    {"moneda", Texto, 240}, {"signo", Texto, 3},         {"cod_brou", Entero},
    {"mone_fact", Entero}, {"cod_latu", Entero},   {"codigo_dgi", Texto, 10},
};
inline constexpr Indice indicesD0000010[] = {
    {"D0000010PX", true, "codigo", R::Monedas},
};
inline constexpr Tabla d0000010{"D0000010", columnasD0000010, indicesD0000010, 0, R::Monedas};

inline constexpr Columna columnasDua00038[] = {
    {"CODIGO", Texto, 4},
    {"CER_ORG", Propio, 0, 0, R::Ninguna, "smallint"},
    {"CER_REPAR", Propio, 0, 0, R::Ninguna, "float"},
    {"NOMBRE", Texto, 70},
    {"CER_TIPO", Propio, 0, 0, R::Ninguna, "float"},
    {"CER_FORMA", Propio, 0, 0, R::Ninguna, "float"},
    {"TIPO", Propio, 0, 0, R::Ninguna, "int"},
    {"CORRECCION", Propio, 0, 0, R::Ninguna, "int"},
    {"IMAGEN", Propio, 0, 0, R::Ninguna, "int"},
    {"VALOR", Texto, 1},
    {"ORIGEN", Propio, 0, 0, R::Ninguna, "int"},
};
inline constexpr Tabla dua00038{"DUA00038", columnasDua00038, {}, 0, R::Certificados};

// The tables of the DS database, in the order a new one is made.
inline constexpr const Tabla *tablasDs[] = {&configds, &ds000001, &ds000003, &ds000002, &ds000004,
                                            &ds000006, &ds000005, &ds000007, &dua00062, &dua00004,
                                            &ds000008, &ds000010, &ds000011, &ds000012, &ds000013};

// How a value of the column is bound: text, integer or real.
bool esTexto(const Columna &c);
bool esEntero(const Columna &c);

// The column's SQL type on the query's database.
QString tipoSql(const Columna &c, const common::TKorQuery &q);
// The create statement of the table with the columns of a new database.
QString creoTabla(const Tabla &t, const common::TKorQuery &q);
// "alter table t add c type"
QString agregoColumna(const Tabla &t, const Columna &c, const common::TKorQuery &q);
QString creoIndice(const Tabla &t, const Indice &i);
// The column, by name; throws std::logic_error when the table has none.
const Columna &columna(const Tabla &t, const QString &nombre);

// Runs a schema statement on table t. A failure is dropped (the schema stays
// as it was) unless subeError; a lost connection always raises, and so does a
// lock time-out, told as ocupado(TrabajoOcupado::Tabla) with the table's name.
void ddl(common::TKorQuery &q, const Tabla &t, const QString &sql, bool subeError = false);
// Whether the table has the index, by the catalog.
bool tieneIndice(common::TKorQuery &q, const Tabla &t, const char *indice);

// Schema work on the query's database.
// Creates the table with the columns of a new database and its indexes of a new database.
void creo(common::TKorQuery &q, const Tabla &t);
// Whether the table has the column, by the catalog; false also when the table
// is missing. A failure raises (a lost connection is never taken for a missing column).
bool existe(common::TKorQuery &q, const Tabla &t, const Columna &c);
// Adds each column that the repair brings and the table lacks, in table order.
// A table that is missing gets none. A failing alter is dropped (the schema
// stays as it was) unless subeError; a lost connection always raises.
void agregoColumnas(common::TKorQuery &q, const Tabla &t, Reparacion r, bool subeError = false);

// A text as every database stores it: each NUL removed, each half of a
// surrogate pair without its other half replaced by U+FFFD.
QString valido(const QString &texto);
// A text as its column holds it: valid, then cut to the column's width in
// UTF-16 units, never between the halves of a pair. The one rule for every
// text saved, so that PostgreSQL, which enforces widths, stores what SQLite does.
QString cortado(const Columna &c, const QString &texto);
QString cortado(const Tabla &t, const char *columna, const QString &texto);

// A LIKE pattern that finds texto anywhere in a column, with the text's own
// "%", "_" and the escape character matched as themselves. Used as
// "like :p" + escapeLike on every engine.
QString contiene(const QString &texto);
inline constexpr char escapeLike[] = " escape '!'";

// The values of one row to save, by column: a text is cut to its column, a
// name the table lacks is a programming error (std::logic_error). The
// statements name the columns set, in the order they were set, and bind each
// value to the parameter of the column's name.
class Fila
{
public:
    explicit Fila(const Tabla &tabla) : m_tabla(tabla) {}

    Fila &pongo(const char *columna, const QVariant &valor);
    Fila &pongo(const char *columna, const QString &valor) { return pongo(columna, QVariant(valor)); }
    Fila &pongo(const char *columna, int valor) { return pongo(columna, QVariant(valor)); }
    Fila &pongo(const char *columna, double valor) { return pongo(columna, QVariant(valor)); }

    // "insert into t (a,b) values (:a,:b)"
    QStringList insert() const;
    // "update t set a=:a, b=:b where k1=:k1 and k2=:k2"; the keys are columns
    // set too. Without keys, every row ("where 1 = 1").
    QStringList update(std::initializer_list<const char *> claves) const;
    void asigno(common::TKorQuery &q) const;

private:
    QStringList hecha(const void *forma, std::initializer_list<const char *> claves,
                      QStringList (Fila::*hago)(std::initializer_list<const char *>) const) const;
    QStringList hagoInsert(std::initializer_list<const char *>) const;
    QStringList hagoUpdate(std::initializer_list<const char *> claves) const;

    const Tabla &m_tabla;
    std::vector<std::pair<const Columna *, QVariant>> m_valores;
};

} // namespace norva::model::tablas
