/*
 * Translates currencies between code, name, sign and several other code columns, and keeps the
 * invoicing mark and the external code of each. The constructor creates and seeds D0000010 when
 * needed and then reads it into Data, so the table has to exist before the copy is made. The doy_
 * lookups and the combos search Data in memory, while the setters, listoCodigoDescripcion and
 * cargo_stringGrig_arbitrajes go to the database through the shared query cons. A change made by a
 * setter therefore reaches the lookups only in an object constructed later.
 */
#include "monedas.h"

#include "../tablas.h"

#include <common/db/transaction.h>

namespace norva::model {

using namespace detail;
using common::KorDataSet;

namespace {

// The customs codes: 76 for the real, 792 for the lira and 902 for the euro.
const struct
{
    int codigo;
    const char *moneda;
} seedRows[] = {
    {32, "PESOS ARGENTINOS"},     {36, "DOLARES AUSTRALIANOS"}, {76, "REAL BRASILERO"},
    {124, "DOLARES CANADIENSES"}, {152, "PESO CHILENO"},        {156, "YUANES RENMIBI"},
    {208, "CORONAS DANESAS"},     {392, "YENS JAPONESES"},      {484, "PESO MEXICANO"},
    {554, "DOLARES NEOZELANDES"}, {578, "CORONAS NORUEGAS"},    {600, "GUARANI"},
    {710, "RAND SUDAFRICANO"},    {752, "CORONAS SUECAS"},      {756, "FRANCOS SUIZOS"},
    {826, "LIBRAS ESTERLINAS"},   {840, "DOLARES AMERICANOS"},  {858, "PESO URUGUAYO"},
    {862, "BOLIVAR"},             {902, "EURO"},                {170, "PESO COLOMBIANO"},
    {604, "NUEVO SOL PERUANO"},   {792, "LIRA TURCA"},          {356, "RUPIA INDIA"},
    {643, "RUBLO RUSO"},
};

} // namespace

Tmonedas::Tmonedas(common::DBConn &db, bool cod)
    : cons(db, true)
{
    // Has to come first, because CreateDataSet below reads D0000010. A table without a codigo
    // column is treated as missing.
    if (!hasColumns(db, QStringLiteral("D0000010"), {QStringLiteral("codigo")}))
        crearTabla();
    Data = KorDataSet().CreateDataSet(QStringLiteral("D0000010"), cons, QString(), cod);
    // From here on the copy and the table differ in one name: lookups in Data ask for "nombre",
    // while SQL text has to say "moneda".
    KorDataSet().Cambio_Nombre_Campo(QStringLiteral("Moneda"), QStringLiteral("Nombre"), *Data);
}

// Table, index and seed rows together, so that a failure leaves no half-seeded table.
void Tmonedas::crearTabla()
{
    try {
        common::Transaction tx(cons.database());
        tablas::creo(cons, tablas::d0000010);
        // The insert names no columns, so its seven values have to match the number and order of
        // the columns in tablas::d0000010.
        for (const auto &row : seedRows)
            execStatement(cons, {"INSERT INTO D0000010 VALUES(:codigo,:moneda,'',0,0,0,'')"},
                          {{"codigo", row.codigo}, {"moneda", QString::fromLatin1(row.moneda)}});
        tx.commit();
    } catch (const common::DbError &e) {
        // A lost connection goes up to the caller and the object is not constructed. Other
        // database errors are reported, and the constructor goes on to make the copy.
        if (e.isLostConnection())
            throw;
        cons.Close();
        reportRepairFailure(QStringLiteral("D0000010"), e);
    }
}

int Tmonedas::doy_codigo(const QString &nombre) const
{
    return KorDataSet().doy_codigo(nombre, *Data);
}

QString Tmonedas::doy_nombre(int codigo) const
{
    return KorDataSet().doy_nombre(codigo, *Data);
}

void Tmonedas::cargo_combo(common::ComboItems &combo) const
{
    KorDataSet().cargo_combo_nombre(combo, *Data);
}

bool Tmonedas::existe(int codigo) const
{
    // Looks the code up by itself and tests the value that comes back: 858 returns 858 when the
    // row is there. Code 0 counts as absent even if a row holds it.
    return KorDataSet().Doy_Valor_Int(QStringLiteral("codigo"), QStringLiteral("codigo"), codigo, *Data) > 0;
}

// Here codigo is a value of cod_latu, not the table's own codigo, which is what
// doy_codigo_latu_por_cod expects.
QString Tmonedas::doy_nombre_latu(int codigo) const
{
    return KorDataSet().Doy_Valor_Str(QStringLiteral("cod_latu"), QStringLiteral("nombre"), codigo, *Data);
}

int Tmonedas::doy_codigo_latu(const QString &nom) const
{
    return KorDataSet().Doy_Valor_Int(QStringLiteral("nombre"), QStringLiteral("cod_latu"), nom, *Data);
}

int Tmonedas::doy_codigo_latu_por_cod(int cod) const
{
    return KorDataSet().Doy_Valor_Int(QStringLiteral("codigo"), QStringLiteral("cod_latu"), cod, *Data);
}

QString Tmonedas::doy_signo(const QString &nombre) const
{
    return KorDataSet().Doy_Valor_Str(QStringLiteral("nombre"), QStringLiteral("signo"), nombre, *Data);
}

QString Tmonedas::doy_signo_codigo(int cod) const
{
    return KorDataSet().Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("signo"), cod, *Data);
}

int Tmonedas::doy_codigo_signo(const QString &signo) const
{
    return KorDataSet().Doy_Valor_Int(QStringLiteral("signo"), QStringLiteral("codigo"), signo, *Data);
}

int Tmonedas::doy_codigo_brou(const QString &nom) const
{
    return KorDataSet().Doy_Valor_Int(QStringLiteral("nombre"), QStringLiteral("cod_brou"), nom, *Data);
}

QString Tmonedas::doy_codigo_dgi(int codigo) const
{
    return KorDataSet().Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("codigo_dgi"), codigo, *Data);
}

QString Tmonedas::doy_codigo_dna(int codigo) const
{
    return KorDataSet().Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("cod_dna"), codigo, *Data);
}

QString Tmonedas::doy_codigo_externo(int codigo) const
{
    return KorDataSet().Doy_Valor_Str(QStringLiteral("codigo"), QStringLiteral("CodExterno"), codigo, *Data);
}

int Tmonedas::doy_codigo_por_externo(const QString &letras) const
{
    return KorDataSet().Doy_Valor_Int(QStringLiteral("CodExterno"), QStringLiteral("codigo"), letras, *Data);
}

// Shared by the two filtered combos. keep is a plain function pointer, so the lambdas passed to it
// cannot capture anything.
void Tmonedas::fillWhere(common::ComboItems &combo, const QString &field, bool (*keep)(qint64)) const
{
    combo.clear();
    const std::optional<int> col = Data->column(field);
    const std::optional<int> nameCol = Data->column(QStringLiteral("nombre"));
    const std::optional<int> codeCol = Data->column(QStringLiteral("codigo"));
    // The combo is already cleared, so an inactive copy or a missing column leaves it empty rather
    // than with its former items.
    if (!Data->Active() || !col || !nameCol || !codeCol)
        return;
    for (int r = 0; r < Data->RecordCount(); ++r) {
        if (keep(Data->integer(r, *col)))
            combo.add(Data->text(r, *nameCol), int(Data->integer(r, *codeCol)));
    }
}

void Tmonedas::cargo_monedas_fact(common::ComboItems &combo) const
{
    fillWhere(combo, QStringLiteral("mone_fact"), [](qint64 v) { return v == 1; });
}

void Tmonedas::cargo_combo_latu(common::ComboItems &combo) const
{
    fillWhere(combo, QStringLiteral("cod_latu"), [](qint64 v) { return v > 0; });
}

// Adds the mark to one currency and leaves the others as they are: after calls with 840 and 858
// both are marked. To replace the selection, call limpioFacturacion first.
void Tmonedas::setFacturacion(int codigo)
{
    execStatement(cons, {"Update D0000010", "set mone_fact = 1", "Where codigo=:codigo"}, {{"codigo", codigo}});
}

void Tmonedas::limpioFacturacion()
{
    execStatement(cons, {"Update D0000010", "set mone_fact = 0", "where 1=1"});
}

// doy_codigo_externo and doy_codigo_por_externo of this same object go on answering from the copy,
// with the code that was there before the update.
void Tmonedas::set_codigo_externo(int codigo, const QString &cod_externo)
{
    execStatement(cons, {"Update D0000010", "set CodExterno=:externo", "Where codigo=:codigo"},
                  {{"externo", cod_externo}, {"codigo", codigo}});
}

void Tmonedas::listoCodigoDescripcion(ListRows &lista) const
{
    // cons is one query shared by the const methods too, so no other method that uses it may be
    // called before this loop ends.
    openStatement(cons, {"select codigo, moneda from D0000010", "order by moneda"});
    for (; !cons.Eof(); cons.Next())
        lista.append({QString::number(cons.FieldByName("codigo").AsInteger()), cons.FieldByName("moneda").AsString()});
    cons.Close();
}

void Tmonedas::Cargo_Grid(QStringList &arbitrajes) const
{
    const std::optional<int> nameCol = Data->column(QStringLiteral("nombre"));
    const std::optional<int> codeCol = Data->column(QStringLiteral("codigo"));
    if (!Data->Active() || !nameCol || !codeCol)
        return;
    for (int r = 0; r < Data->RecordCount(); ++r) {
        // The dollar is left out by its code, so the filter does not depend on how its name is
        // written. Names are added after whatever the list already holds.
        if (Data->integer(r, *codeCol) != 840)
            arbitrajes.append(Data->text(r, *nameCol));
    }
}

void Tmonedas::cargo_stringGrig_arbitrajes(QStringList &lista) const
{
    openStatement(cons, {"select moneda from D0000010 where codigo <> 840 order by moneda"});
    for (; !cons.Eof(); cons.Next())
        lista.append(cons.FieldByName("moneda").AsString());
    cons.Close();
}

} // namespace norva::model
