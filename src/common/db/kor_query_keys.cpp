/*
 * Hands out integer keys by reading the table's highest one and inserting a row for the next, so
 * the insert itself settles who owns the number. A nonzero valorID skips the search and replaces
 * whatever row holds that key. All steps run on this same query, so its SQL text and open result
 * are lost to the caller.
 */
#include "kor_query.h"

#include <common/presenter.h>

namespace norva::common {

// Next free keys, taken by inserting them at once.

int TKorQuery::maxOf(const QString &tabla, const QString &clave)
{
    Close();
    SQL.clear();
    SQL << QStringLiteral("SELECT MAX(") + clave + QStringLiteral(") AS MaxCodigo From ") + tabla;
    Open();
    const int max = Eof() ? 0 : FieldByName(QStringLiteral("MaxCodigo")).AsInteger();
    Close();
    return max;
}

// Fills the key column alone, so the table's other columns must accept NULL or have a default.
void TKorQuery::insertKey(const QString &tabla, const QString &clave, int value)
{
    Close();
    SQL.clear();
    SQL << QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + clave + QStringLiteral(") Values (");
    SQL << QStringLiteral(":valor)");
    ParamByName(QStringLiteral("valor"), value);
    ExecSQL();
}

// Inserts the key unless a constraint refuses it (another writer took it).
bool TKorQuery::tryInsertKey(const QString &tabla, const QString &clave, int value, int attempt)
{
    try {
        insertKey(tabla, clave, value);
        return true;
    } catch (const DbError &e) {
        // Only a constraint refusal means "try another number"; other errors go to the caller at
        // once.
        if (!e.isConstraint())
            throw;
        // Attempts count from 1, so the refusal of try 100 raises.
        if (attempt >= maxCodeRetries)
            throw e.withContext(QStringLiteral("no free key in %1 after %2 tries").arg(tabla).arg(attempt));
        return false;
    }
}

// Frees a key the caller chose: the row holding it, if any, goes.
static void deleteKey(TKorQuery &q, const QString &tabla, const QString &clave, int value)
{
    q.Close();
    q.SQL.clear();
    q.SQL << QStringLiteral("delete from ") + tabla;
    q.SQL << QStringLiteral("where ") + clave + QStringLiteral(" = :valor");
    q.ParamByName(QStringLiteral("valor"), value);
    q.ExecSQL();
}

int TKorQuery::ProximoCodigo(const QString &tabla, int valorID, const QString &nombreClave)
{
    int max = 0;
    try {
        max = maxOf(tabla, nombreClave);
    } catch (const DbError &e) {
        // A number made up here could collide with a stored one: the failure stands.
        if (VerMensajeError)
            ShowSystemError(QStringLiteral("KorQuery"), QStringLiteral("Error al obtener el MAX"), &e,
                            SQL.join(QLatin1Char('\n')));
        throw;
    }
    if (valorID != 0) {
        // The delete must come first, or the old row's key could refuse the insert; a refusal here
        // raises without a retry.
        deleteKey(*this, tabla, nombreClave, valorID);
        insertKey(tabla, nombreClave, valorID);
        return valorID;
    }
    // The maximum is read once and then counted up: with 41 stored and 42 taken meanwhile, the
    // second try is 43.
    for (int attempt = 1, n = max + 1;; ++attempt, ++n) {
        if (tryInsertKey(tabla, nombreClave, n, attempt))
            return n;
    }
}

int TKorQuery::ProximoCodigoNombre(const QString &tabla, const QString &campo, int valorID)
{
    if (valorID != 0) {
        maxOf(tabla, campo);
        deleteKey(*this, tabla, campo, valorID);
        insertKey(tabla, campo, valorID);
        return valorID;
    }
    for (int attempt = 1;; ++attempt) {
        // Unlike ProximoCodigo, this reads the maximum again on each try, so it jumps past keys
        // that other writers have added since.
        const int n = maxOf(tabla, campo) + 1;
        if (tryInsertKey(tabla, campo, n, attempt))
            return n;
    }
}

} // namespace norva::common
