/*
 * Loads a table into memory with one select and answers lookups from that copy, such as the name
 * of a code or the code of a name. CreateDataSet fills the field list, then the rows, then closes
 * the query, but the dataset keeps a pointer to that query and its text, so the query must outlive
 * the dataset for later refreshes. A lookup turns a field name into a column position, then asks a
 * per-column hash for the matching row numbers. These hashes are built on demand and dropped
 * whenever the rows are copied again. Some lookups refresh first, others read the rows as last
 * loaded.
 */
#include "kor_dataset.h"

#include "db/db_catalog.h"
#include "db/db_error.h"
#include "text_routines.h"

namespace norva::common {

namespace {

// The rowsWith functions return references, so a miss needs a list that outlives the call; this
// shared one serves them all.
const QList<int> &noRows()
{
    static const QList<int> empty;
    return empty;
}

// The text after the first "-", trimmed; the whole text trimmed when there is none.
QString cutName(const QString &name)
{
    // Only the first dash counts: "007 - PESO" gives "PESO", and "7 - A-B" gives "A-B".
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    return TrimControls(dash < 0 ? name : name.mid(dash + 1));
}

// Leaves the conversion to TField, so a cached cell follows the same rules as a field; a null cell
// goes in as a null pointer.
qint64 toInteger(const std::optional<QString> &value)
{
    static const QString unnamed;
    return TField(unnamed, value ? &*value : nullptr).AsLargeInt();
}

} // namespace

// ---- TCampos

TCampo &TCampos::add()
{
    // The reference is for filling in the new entry at once; a later add may move the items.
    m_items.append(TCampo());
    return m_items.last();
}

// Turns the name callers use into the column's own name, or an empty text when unknown. Nombre is
// kept in capitals, so capitalising the argument makes the search ignore case. The search runs
// backwards: if two entries share a name, the one added last wins.
QString TCampos::Doy_Nombre(const QString &fieldName) const
{
    const QString wanted = fieldName.toUpper();
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i].Nombre == wanted)
            return m_items[i].FieldName;
    }
    return QString();
}

// ---- TKorClientDataset

std::optional<int> TKorClientDataset::column(const QString &fieldName) const
{
    // Two steps, because a rename changes Nombre and not FieldName. After CODIGO is renamed to ID,
    // "id" still leads to the column CODIGO, while "codigo" finds nothing.
    const QString field = campos.Doy_Nombre(fieldName);
    if (field.isEmpty())
        return std::nullopt;
    const qsizetype index = m_fields.indexOf(field);
    if (index < 0)
        return std::nullopt;
    return int(index);
}

// No value means an unknown field or a row out of range; a null cell still gives a field, made
// with a null pointer.
std::optional<TField> TKorClientDataset::FieldByName(int row, const QString &fieldName) const
{
    const std::optional<int> col = column(fieldName);
    if (!col || row < 0 || row >= RecordCount())
        return std::nullopt;
    const std::optional<QString> &value = cell(row, *col);
    return TField(m_fields[*col], value ? &*value : nullptr);
}

// Changes the name lookups accept, not the column itself. The indexes are keyed by column
// position, so they stay valid. False when the dataset is not active or no entry has the old name.
bool TKorClientDataset::Cambio_Nombre_Campo(const QString &campoAnterior, const QString &campoActual)
{
    if (!m_activa)
        return false;
    const QString oldName = campoAnterior.toUpper();
    const QString newName = campoActual.toUpper();
    bool changed = false;
    for (int i = 0; i < campos.count(); ++i) {
        if (campos.get_item(i).Nombre == oldName) {
            campos.get_item(i).Nombre = newName;
            changed = true;
        }
    }
    return changed;
}

qint64 TKorClientDataset::integer(int row, int column) const
{
    return toInteger(cell(row, column));
}

// The first lookup in a column reads all rows once; later ones are a hash search. Row numbers are
// in rising order, so with texts "A", "B", "A" the key "A" gives 0 and 2, and first() is the
// earliest row in the query's order. The list belongs to the index and must not be used after
// dropIndexes.
const QList<int> &TKorClientDataset::rowsWithText(int column, const QString &value) const
{
    auto it = m_textIndex.find(column);
    if (it == m_textIndex.end()) {
        QHash<QString, QList<int>> index;
        index.reserve(qsizetype(m_rows.size()));
        for (int r = 0; r < RecordCount(); ++r)
            index[text(r, column)].append(r);
        it = m_textIndex.insert(column, std::move(index));
    }
    // constFind adds no entry for a value that is missing.
    const auto found = it->constFind(value);
    return found == it->cend() ? noRows() : *found;
}

// Works as rowsWithText, but keyed by the converted number, so different texts that convert to the
// same number share one list.
const QList<int> &TKorClientDataset::rowsWithInteger(int column, qint64 value) const
{
    auto it = m_intIndex.find(column);
    if (it == m_intIndex.end()) {
        QHash<qint64, QList<int>> index;
        index.reserve(qsizetype(m_rows.size()));
        for (int r = 0; r < RecordCount(); ++r)
            index[integer(r, column)].append(r);
        it = m_intIndex.insert(column, std::move(index));
    }
    const auto found = it->constFind(value);
    return found == it->cend() ? noRows() : *found;
}

// Keyed by the name without its code: "001 - PESO" is found under "PESO". The key is compared as
// given, so the caller trims or cuts it first.
const QList<int> &TKorClientDataset::rowsWithCutName(int column, const QString &key) const
{
    auto it = m_cutIndex.find(column);
    if (it == m_cutIndex.end()) {
        QHash<QString, QList<int>> index;
        index.reserve(qsizetype(m_rows.size()));
        for (int r = 0; r < RecordCount(); ++r)
            index[cutName(text(r, column))].append(r);
        it = m_cutIndex.insert(column, std::move(index));
    }
    const auto found = it->constFind(key);
    return found == it->cend() ? noRows() : *found;
}

// The indexes hold row numbers, so they must go whenever m_rows is replaced; the next lookup
// builds them again.
void TKorClientDataset::dropIndexes() const
{
    m_textIndex.clear();
    m_intIndex.clear();
    m_cutIndex.clear();
}

// Copies the rows of the opened source query; with usar_Codigo the names carry their code.
void TKorClientDataset::copyRows() const
{
    dropIndexes();
    m_rows.clear();
    TKorQuery &q = *m_consData;
    const QStringList sourceFields = q.GetFieldNames();
    const qsizetype nombreCol = m_fields.indexOf(QStringLiteral("NOMBRE"));
    const qsizetype monedaCol = m_fields.indexOf(QStringLiteral("MONEDA"));
    // NOMBRE takes its code from the field chosen at creation, MONEDA from CODIGO. A position is
    // -1 when the table lacks the field.
    const qsizetype codigoCol = m_fields.indexOf(m_codigoField.toUpper());
    const qsizetype sourceCodigoCol = m_fields.indexOf(QStringLiteral("CODIGO"));
    m_rows.reserve(size_t(q.RecordCount()));
    // Read by position: no name search per cell.
    const TFields campos = q.Fields();
    for (q.First(); !q.Eof(); q.Next()) {
        // Cells start without a value, and a null field leaves its cell that way, so null stays
        // distinct from an empty text.
        std::vector<std::optional<QString>> row(size_t(m_fields.size()));
        for (qsizetype c = 0; c < sourceFields.size(); ++c) {
            const TField f = campos[int(c)];
            if (!f.IsNull())
                row[size_t(c)] = f.AsString();
        }
        if (m_usarCodigo) {
            if (nombreCol >= 0) {
                QString code = codigoCol >= 0 ? row[size_t(codigoCol)].value_or(QString()) : QString();
                // With a length of 3, code "7" and name "PESO" give "007 - PESO"; a longer code
                // such as "1234" is not cut, and a null code becomes "000". Length 0 means no
                // padding.
                if (m_largoCodigo != 0)
                    code = code.rightJustified(m_largoCodigo, QLatin1Char('0'));
                row[size_t(nombreCol)] = code + QStringLiteral(" - ") + row[size_t(nombreCol)].value_or(QString());
            }
            if (monedaCol >= 0) {
                const QString code = sourceCodigoCol >= 0 ? row[size_t(sourceCodigoCol)].value_or(QString()) : QString();
                // The code is not padded here: "7" stays "7" whatever the length.
                row[size_t(monedaCol)] = code + QStringLiteral(" - ") + row[size_t(monedaCol)].value_or(QString());
            }
        }
        m_rows.push_back(std::move(row));
    }
}

// ---- TKorDataSet

TKorDataSet &KorDataSet()
{
    // Never deleted, so code that runs while the program exits can still use it.
    static TKorDataSet *shared = new TKorDataSet;
    return *shared;
}

QString TKorDataSet::CodigoField() const
{
    return m_codigoField.isEmpty() ? QStringLiteral("codigo") : m_codigoField;
}

// The result is never null: when the table is missing or the select fails, an inactive dataset
// comes back. The query's previous SQL is replaced.
std::unique_ptr<TKorClientDataset> TKorDataSet::CreateDataSet(const QString &tabla, TKorQuery &cons,
                                                              const QString &orden, bool cod, int largo,
                                                              const QString &where, const QString &codigoField,
                                                              TFieldType codigoType)
{
    auto data = std::make_unique<TKorClientDataset>();
    // Must come before CodigoField() is read below. It stays set on this object until the next
    // CreateDataSet.
    m_codigoField = codigoField;
    data->m_tableName = tabla;
    data->m_usarCodigo = cod;
    data->m_largoCodigo = largo;
    data->m_consData = &cons;
    data->m_codigoField = CodigoField();
    data->m_codigoType = codigoType;

    cons.Close();
    cons.SQL.clear();
    cons.SQL << QStringLiteral("select * from ") + tabla;
    if (!where.isEmpty())
        cons.SQL << QStringLiteral("where ") + where;
    if (!orden.isEmpty())
        cons.SQL << QStringLiteral("order by ") + orden;
    // Kept because the query's own SQL may be changed by other uses before a refresh runs it
    // again.
    data->m_query = TrimControls(cons.SQL.join(QLatin1Char('\n')));
    // Inside a transaction a missing table is asked of the catalog: a failing
    // select would abort a PostgreSQL transaction (a first start's schema).
    if (cons.database().inTransaction() && columnNames(cons.database(), tabla).isEmpty())
        return data;
    try {
        cons.Open();
    } catch (const DbError &e) {
        // A lost connection is no missing table: it reaches the caller.
        if (e.isLostConnection())
            throw;
        return data;
    }
    for (const QString &field : cons.GetFieldNames()) {
        const QString name = field.toUpper();
        data->m_fields.append(name);
        // Each column starts out known by its own name; a rename later changes Nombre alone.
        TCampo &campo = data->campos.add();
        campo.Nombre = name;
        campo.FieldName = name;
    }
    // Needs the query still open and m_fields already filled, since cells are placed by position
    // in it.
    data->copyRows();
    cons.Close();
    data->m_activa = true;
    return data;
}

// Runs the stored select again when the query reports the table's data as out of date. The field
// list and renames are kept. Unlike in CreateDataSet, a failing Open reaches the caller, with the
// old rows still in place.
void TKorClientDataset::refreshIfChanged() const
{
    if (!m_activa || !m_consData || m_consData->Datos_Vigentes(m_tableName))
        return;
    TKorQuery &cons = *m_consData;
    cons.Close();
    cons.SQL.clear();
    cons.SQL << m_query;
    cons.Open();
    copyRows();
    cons.Close();
}

// For callers of lookups that do not refresh themselves: doy_codigo, doy_nombre by number,
// cargo_combo_codigo and the Doy_Valor family.
void TKorDataSet::ValidData(TKorClientDataset &data)
{
    data.refreshIfChanged();
}

// Without codes in the names the whole text must match exactly. With duplicates the first row in
// the query's order wins.
std::optional<int> TKorDataSet::rowOfName(const QString &nombre, const TKorClientDataset &data) const
{
    if (!data.Active())
        return std::nullopt;
    const std::optional<int> col = data.column(QStringLiteral("nombre"));
    if (!col)
        return std::nullopt;
    if (!data.m_usarCodigo) {
        const QList<int> &rows = data.rowsWithText(*col, nombre);
        return rows.isEmpty() ? std::nullopt : std::optional<int>(rows.first());
    }
    // A name that itself holds a "-" is tried whole before its cut form.
    for (const QString &key : {TrimControls(nombre), cutName(nombre)}) {
        // For a stored "001 - ACME-SUR" the key is "ACME-SUR". Asking for "ACME-SUR" matches
        // whole, where its cut form "SUR" would not; asking for "001 - ACME-SUR" matches on the
        // second try.
        const QList<int> &rows = data.rowsWithCutName(*col, key);
        if (!rows.isEmpty())
            return rows.first();
    }
    return std::nullopt;
}

// 0 stands for not found, so a row whose code is 0 cannot be told from a miss.
int TKorDataSet::doy_codigo(const QString &nombre, const TKorClientDataset &data) const
{
    const std::optional<int> row = rowOfName(nombre, data);
    const std::optional<int> col = data.column(QStringLiteral("codigo"));
    return row && col ? int(data.integer(*row, *col)) : 0;
}

// Gives the code as its stored text, so leading zeros survive; empty when not found.
QString TKorDataSet::doy_codigo_String(const QString &nombre, const TKorClientDataset &data) const
{
    const std::optional<int> row = rowOfName(nombre, data);
    const std::optional<int> col = data.column(QStringLiteral("codigo"));
    return row && col ? data.text(*row, *col) : QString();
}

// Reads the rows as last loaded, unlike the overload by text. The name includes its code when the
// dataset was made with codes.
QString TKorDataSet::doy_nombre(int codigo, const TKorClientDataset &data) const
{
    const std::optional<int> codeCol = data.column(QStringLiteral("codigo"));
    const std::optional<int> nameCol = data.column(QStringLiteral("nombre"));
    if (!data.Active() || !codeCol || !nameCol)
        return QString();
    const QList<int> &rows = data.rowsWithInteger(*codeCol, codigo);
    return rows.isEmpty() ? QString() : data.text(rows.first(), *nameCol);
}

QString TKorDataSet::doy_nombre(const QString &codigo, const TKorClientDataset &data) const
{
    if (!data.Active())
        return QString();
    // Comes before any row list is taken, because a refresh drops the indexes those lists belong
    // to.
    data.refreshIfChanged();
    const std::optional<int> codeCol = data.column(QStringLiteral("codigo"));
    const std::optional<int> nameCol = data.column(QStringLiteral("nombre"));
    if (!codeCol || !nameCol)
        return QString();
    // Codes are compared as text here: "7" does not find "007".
    const QList<int> &rows = data.rowsWithText(*codeCol, codigo);
    return rows.isEmpty() ? QString() : data.text(rows.first(), *nameCol);
}

void TKorDataSet::cargo_combo_nombre(ComboItems &combo, const TKorClientDataset &data) const
{
    if (!data.Active())
        return;
    // Done before the combo is cleared, so a refresh that throws leaves its items as they were.
    data.refreshIfChanged();
    combo.clear();
    const std::optional<int> codeCol = data.column(QStringLiteral("codigo"));
    const std::optional<int> nameCol = data.column(QStringLiteral("nombre"));
    if (codeCol && nameCol) {
        for (int r = 0; r < data.RecordCount(); ++r) {
            // The code type given at creation decides how the code is attached; with a type other
            // than these two the combo stays empty.
            if (data.m_codigoType == TFieldType::ftString)
                combo.add(data.text(r, *nameCol), data.text(r, *codeCol));
            else if (data.m_codigoType == TFieldType::ftInteger)
                combo.add(data.text(r, *nameCol), int(data.integer(r, *codeCol)));
        }
    }
    combo.sort();
    combo.selectSingle();
}

void TKorDataSet::cargo_combo_codigo(ComboItems &combo, const TKorClientDataset &data) const
{
    if (!data.Active())
        return;
    combo.clear();
    const std::optional<int> codeCol = data.column(QStringLiteral("codigo"));
    // Codes are listed only for a text code type; otherwise the combo ends up empty.
    if (codeCol && data.m_codigoType == TFieldType::ftString) {
        for (int r = 0; r < data.RecordCount(); ++r)
            combo.add(data.text(r, *codeCol));
    }
    combo.sort();
    combo.selectSingle();
}

bool TKorDataSet::Cambio_Nombre_Campo(const QString &campoAnterior, const QString &campoActual,
                                      TKorClientDataset &data) const
{
    return data.Cambio_Nombre_Campo(campoAnterior, campoActual);
}

namespace {

// Shared by the four Doy_Valor functions: rowsOf finds the rows by number or text, read fetches
// the result cell. An inactive dataset or an unknown field gives the empty value.
template <typename Key, typename Result, typename RowsOf, typename Read>
Result firstNonEmpty(const TKorClientDataset &data, const QString &campoBusqueda, const QString &campoResultante,
                     const Key &valor, RowsOf rowsOf, Read read, const Result &empty)
{
    if (!data.Active())
        return empty;
    const std::optional<int> searchCol = data.column(campoBusqueda);
    const std::optional<int> resultCol = data.column(campoResultante);
    if (!searchCol || !resultCol)
        return empty;
    for (int row : rowsOf(*searchCol, valor)) {
        const Result value = read(row, *resultCol);
        // Rows without a useful result are passed over: if two rows match and hold 0 and 12, the
        // answer is 12.
        if (value != empty)
            return value;
    }
    return empty;
}

} // namespace

int TKorDataSet::Doy_Valor_Int(const QString &campoBusqueda, const QString &campoResultante, int valorBusqueda,
                               const TKorClientDataset &data) const
{
    // The lambda names its return type to pass on the index's list by reference; without it the
    // list would be returned by value.
    return firstNonEmpty(
        data, campoBusqueda, campoResultante, valorBusqueda,
        [&](int col, int v) -> const QList<int> & { return data.rowsWithInteger(col, v); },
        [&](int row, int col) { return int(data.integer(row, col)); }, 0);
}

// The search value is matched as exact text, the result read as a number; 0 when no matching row
// has another value.
int TKorDataSet::Doy_Valor_Int(const QString &campoBusqueda, const QString &campoResultante,
                               const QString &valorBusqueda, const TKorClientDataset &data) const
{
    return firstNonEmpty(
        data, campoBusqueda, campoResultante, valorBusqueda,
        [&](int col, const QString &v) -> const QList<int> & { return data.rowsWithText(col, v); },
        [&](int row, int col) { return int(data.integer(row, col)); }, 0);
}

QString TKorDataSet::Doy_Valor_Str(const QString &campoBusqueda, const QString &campoResultante,
                                   int valorBusqueda, const TKorClientDataset &data) const
{
    return firstNonEmpty(
        data, campoBusqueda, campoResultante, valorBusqueda,
        [&](int col, int v) -> const QList<int> & { return data.rowsWithInteger(col, v); },
        [&](int row, int col) { return data.text(row, col); }, QString());
}

QString TKorDataSet::Doy_Valor_Str(const QString &campoBusqueda, const QString &campoResultante,
                                   const QString &valorBusqueda, const TKorClientDataset &data) const
{
    // A null and an empty QString compare equal, so a matching row with an empty text is skipped
    // in favour of a later one.
    return firstNonEmpty(
        data, campoBusqueda, campoResultante, valorBusqueda,
        [&](int col, const QString &v) -> const QList<int> & { return data.rowsWithText(col, v); },
        [&](int row, int col) { return data.text(row, col); }, QString());
}

} // namespace norva::common
