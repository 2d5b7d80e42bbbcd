/*
 * Answers questions about the document kinds in DUA00038 with a fresh query for each call. The
 * constructor creates the table when it is absent; if that fails, m_sinTabla is set, and the
 * methods that would query check it first and give an empty or default answer. Single columns are
 * read through byCode, which tells a missing row from a stored value, and each caller decides what
 * a missing row means. The paired combos are filled through fillPair.
 */
#include "certif_dna.h"

#include "../tablas.h"

#include "catalog_support.h"

#include <common/text_routines.h>

namespace norva::model {

using namespace detail;

certif_dna::certif_dna(common::DBConn &db)
    : cons(db, true)
{
    if (hasColumns(db, QStringLiteral("DUA00038"), {QStringLiteral("codigo")}))
        return;
    try {
        tablas::creo(cons, tablas::dua00038);
    } catch (const common::DbError &e) {
        // A lost connection goes to the caller; any other failure leaves a usable object that
        // behaves as if the table had no rows.
        if (e.isLostConnection())
            throw;
        cons.Close();
        reportRepairFailure(QStringLiteral("DUA00038"), e);
        m_sinTabla = true;
    }
}

// No value means no table or no row with that code; a row found gives its text, even when that is
// empty. A column name cannot be bound as a parameter, so it is joined into the statement.
std::optional<QString> certif_dna::byCode(const QString &column, const QString &cod) const
{
    if (m_sinTabla)
        return std::nullopt;
    // The column comes from this class's own constants.
    openStatement(cons, {"select " + column + " from DUA00038 where codigo=:codigo"}, {{"codigo", cod}});
    std::optional<QString> result;
    if (!cons.Eof())
        result = cons.FieldByName(column).AsString();
    cons.Close();
    return result;
}

QString certif_dna::doy_nombre(const QString &cod) const
{
    return byCode(QStringLiteral("nombre"), cod).value_or(QString());
}

QString certif_dna::doy_codigo(const QString &nom) const
{
    if (m_sinTabla)
        return QString();
    openStatement(cons, {"select codigo from DUA00038 where nombre=:nombre"}, {{"nombre", nom}});
    const QString result = firstText(cons, "codigo");
    cons.Close();
    return result;
}

void certif_dna::fillPair(common::ComboItems &combo, common::ComboItems *combo_cod, const QStringList &lines, int tip) const
{
    // Both lists are cleared before the table check, so without a table they end up empty and do
    // not keep old items. Item i of one then belongs to item i of the other, as both are filled
    // from the same row.
    combo.clear();
    if (combo_cod)
        combo_cod->clear();
    if (m_sinTabla)
        return;
    openStatement(cons, lines, {{"tip", tip}});
    for (; !cons.Eof(); cons.Next()) {
        combo.add(cons.FieldByName("nombre").AsString());
        if (combo_cod)
            combo_cod->add(cons.FieldByName("codigo").AsString());
    }
    cons.Close();
}

void certif_dna::cargo_combo(common::ComboItems &combo, common::ComboItems *combo_cod, int tip, const QString &accion) const
{
    // One line per piece: the database's precedence joins "or" and "and" as written.
    QStringList lines{"select nombre,codigo from DUA00038 where ((tipo=:tip", ") or (tipo=0))"};
    if (tip == 1)
        lines << " or (tipo=10)";
    // "and" binds tighter than "or": with tip 1 and an action other than "I", correccion=1
    // restricts only the rows of tipo 10, and those of tipo 1 and 0 are all listed. With tip 2
    // there is no such third piece, so the condition holds for the whole group.
    if (accion != QLatin1String("I"))
        lines << "and correccion=1";
    fillPair(combo, combo_cod, lines, tip);
}

void certif_dna::cargo_combo_Origen(common::ComboItems &combo, common::ComboItems *combo_cod) const
{
    fillPair(combo, combo_cod, {"select nombre,codigo from DUA00038 where origen=1"}, 0);
}

void certif_dna::cargo_combo_sin_tipo(common::ComboItems &combo, int tip) const
{
    combo.clear();
    if (m_sinTabla)
        return;
    // In SQL a null tipo does not satisfy "<>", so such rows are left out.
    openStatement(cons, {"select nombre from DUA00038 where tipo<>:tip"}, {{"tip", tip}});
    for (; !cons.Eof(); cons.Next())
        combo.add(cons.FieldByName("nombre").AsString());
    cons.Close();
}

// Reads cer_tipo, not the column tipo that the combos filter by. An unknown code gives 0.
int certif_dna::doy_tipo(const QString &cod) const
{
    const std::optional<QString> v = byCode(QStringLiteral("cer_tipo"), cod);
    // TField is used for its conversion from text to number; it is given the address of the string
    // in v, which has to exist until the call is done.
    return v ? common::TField(QString(), &*v).AsInteger() : 0;
}

bool certif_dna::cargo(const QString &cod)
{
    if (m_sinTabla)
        return false;
    openStatement(cons, {"select * from DUA00038 where codigo=:codigo"}, {{"codigo", cod}});
    const bool found = !cons.Eof();
    // The fields change only on a hit; after a miss the record loaded before is still there, so
    // callers must look at the result.
    if (found) {
        codigo = cons.FieldByName("codigo").AsString();
        nombre = cons.FieldByName("nombre").AsString();
        cer_tipo = cons.FieldByName("cer_tipo").AsInteger();
        cer_forma = cons.FieldByName("cer_forma").AsInteger();
        tipo = cons.FieldByName("tipo").AsInteger();
    }
    cons.Close();
    return found;
}

bool certif_dna::envio_de_correccion(const QString &cod) const
{
    const std::optional<QString> v = byCode(QStringLiteral("correccion"), cod);
    // An unknown code counts as yes here, unlike in the image and origin checks.
    return !v || common::TField(QString(), &*v).AsInteger() == 1;
}

bool certif_dna::imagen_obligatoria(const QString &cod) const
{
    const std::optional<QString> v = byCode(QStringLiteral("imagen"), cod);
    return v && common::TField(QString(), &*v).AsInteger() == 1;
}

// Any number but 0 allows an image, while only 1 makes it obligatory: with 2 this gives true and
// imagen_obligatoria false.
bool certif_dna::puede_ir_imagen(const QString &cod) const
{
    const std::optional<QString> v = byCode(QStringLiteral("imagen"), cod);
    return v && common::TField(QString(), &*v).AsInteger() != 0;
}

QString certif_dna::valor(const QString &cod) const
{
    // The trimming matters to the es_doc_ methods below that compare with a single letter or test
    // for emptiness.
    return common::TrimControls(byCode(QStringLiteral("valor"), cod).value_or(QString()));
}

// Any mark will do, so a kind marked "F" is true both here and in es_doc_flete.
bool certif_dna::es_doc_valor(const QString &codigo) const
{
    return !valor(codigo).isEmpty();
}

bool certif_dna::es_doc_flete(const QString &codigo) const
{
    return valor(codigo) == QLatin1String("F");
}

bool certif_dna::es_doc_seguro(const QString &codigo) const
{
    return valor(codigo) == QLatin1String("S");
}

bool certif_dna::es_doc_gastos(const QString &codigo) const
{
    return valor(codigo) == QLatin1String("G");
}

bool certif_dna::es_doc_origen(const QString &codigo) const
{
    const std::optional<QString> v = byCode(QStringLiteral("origen"), codigo);
    return v && common::TField(QString(), &*v).AsInteger() == 1;
}

bool certif_dna::cargo_variables(const QString &cod, ListRows &lista) const
{
    Q_UNUSED(cod);
    lista.clear();
    return true;
}

} // namespace norva::model
