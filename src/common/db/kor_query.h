#pragma once

#include "db_conn.h"
#include "db_error.h"
#include "result_rows.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace norva::common {

// Column kinds for the schema helpers.
enum class TFieldType { ftString, ftInteger, ftFloat, ftDateTime, ftUnknown };

// One value of the current row: a view of its result, valid while that row is.
// The column's name is not copied: a list reads thousands of values.
class TField
{
public:
    TField(const QString &name, const QString *value) : m_name(&name), m_text(value) {}
    TField(const QString &name, const TCell &cell) : m_name(&name), m_cell(&cell) {}

    const QString &FieldName() const { return *m_name; }
    bool IsNull() const { return m_cell ? m_cell->kind == TCell::Kind::Null : m_text == nullptr; }
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const { return AsInteger() == 1; }

private:
    const QString *m_name;
    const QString *m_text = nullptr;
    const TCell *m_cell = nullptr;
};

class TKorQuery;

// One column of a query's result.
struct TFieldDef
{
    QString Name;
    int FieldNo = 0; // from 1, in the order of the select
};

// The columns of a query's result, known also when it has no rows. A view of
// the query: it follows the query's next open.
class TFieldDefs
{
public:
    explicit TFieldDefs(const TKorQuery &query) : m_query(&query) {}
    int Count() const;
    TFieldDef operator[](int index) const; // raises DbError outside 0..Count()-1

private:
    const TKorQuery *m_query;
};

// The values of the query's current row, one per column. A view of the query.
class TFields
{
public:
    explicit TFields(const TKorQuery &query) : m_query(&query) {}
    int Count() const;
    TField operator[](int index) const; // raises DbError outside the columns or past the last row
    TField FieldByName(const QString &fieldName) const;

private:
    const TKorQuery *m_query;
};

// The query's result as a data set: the query's own rows and cursor, not a copy.
class TDataSet
{
public:
    explicit TDataSet(TKorQuery &query) : m_query(&query) {}
    bool Active() const;
    bool Eof() const;
    int RecordCount() const;
    void First();
    void Next();
    void Close();
    TField FieldByName(const QString &fieldName) const;
    TFields Fields() const;
    TFieldDefs FieldDefs() const;

private:
    TKorQuery *m_query;
};

// One SQL statement at a time over a DBConn. Values come in as bound parameters
// (":name" in the text); results are read to memory when the query opens. On
// the remote data service the statement travels as text, each value written
// into it as a quoted literal.
class TKorQuery
{
public:
    explicit TKorQuery(DBConn &db, bool uniDirectional = true);
    ~TKorQuery() noexcept;
    TKorQuery(const TKorQuery &) = delete;
    TKorQuery &operator=(const TKorQuery &) = delete;

    // The statement's lines; callers clear and add lines.
    QStringList SQL;

    // Row access.
    void setActive(bool value);
    bool Active() const { return m_active; }
    void Open() { setActive(true); }
    void Close() { setActive(false); }
    // Closes the result; the connection stays open for the other queries.
    void Disconnect() { Close(); }
    bool Eof() const { return m_row >= qsizetype(m_rows.size()); }
    void Next();
    void First() { m_row = 0; }
    void Last();
    TField FieldByName(const QString &fieldName) const;
    std::optional<int> fieldIndex(const QString &fieldName) const;
    QString FieldName(const QString &name) const;
    QStringList GetFieldNames() const { return m_columns; }
    int RecordCount() const { return int(m_rows.size()); }
    int RecordCountX() const { return RecordCount(); }
    TFields Fields() const { return TFields(*this); }
    TFieldDefs FieldDefs() const { return TFieldDefs(*this); }
    TDataSet Dataset() { return TDataSet(*this); }

    // Runs the statement; an UPDATE without WHERE is refused and raises. The
    // result is the remote data service's answer, empty for a local database.
    QString ExecSQL();
    // Rows changed by the last ExecSQL, as the driver reports them.
    qint64 RowsAffected() const { return m_rowsAffected; }
    static bool tieneWhere(const QString &consulta);

    // Binds a value to every ":name" of the statement; a later call with the
    // same name replaces the value. A null QVariant of a type binds NULL.
    void ParamByName(const QString &param, const QVariant &value);
    void ParamByName(const QString &param, const QString &value) { ParamByName(param, QVariant(value)); }
    void ParamByName(const QString &param, const char *value) { ParamByName(param, QVariant(QString::fromUtf8(value))); }
    void ParamByName(const QString &param, int value) { ParamByName(param, QVariant(value)); }
    void ParamByName(const QString &param, qint64 value) { ParamByName(param, QVariant(value)); }
    void ParamByName(const QString &param, double value) { ParamByName(param, QVariant(value)); }
    QStringList Parameters() const;

    // Dialect helpers, for DDL and constants.
    QString Driver;
    QString StrQuoted(const QString &s, bool replaceQuote = false, bool btrim = false) const;
    QString DoubleDef() const;
    static QString FloatToStr(double valor);
    QString fecha_sql(const QDateTime &f) const;
    QString bool_sql(bool valor) const;
    static QDate strYYYYMMDDtodate(const QString &s);

    // Schema helpers.
    bool verificar_campo(const QString &campo, const QString &tabla, TFieldType tipoDato, int largo,
                         const QString &condicionWhere = QString());
    bool verificar_campo_existencia(const QString &campo, const QString &tabla, TFieldType tipoDato,
                                    int largo, const QString &condicionWhere = QString());
    bool set_value_for_all(const QString &campo, const QString &tabla, const QString &value,
                           TFieldType tipoDato);

    // Next free key of a table, inserted at once so no other writer takes it.
    int ProximoCodigo(const QString &tabla, int valorID, const QString &nombreClave);
    int ProximoCodigoNombre(const QString &tabla, const QString &campo, int valorID);
    static constexpr int maxCodeRetries = 100;
    bool VerMensajeError = false;

    // Change stamps per table, when ValidarUpdate is on.
    bool ValidarUpdate = false;
    bool Datos_Vigentes(const QString &tabla);
    void Seteo_Vigencia(const QString &tabla, const QString &vigencia = QString());

    // Copies the columns and rows of this open query into Tabla, which then
    // stands open on its first row.
    void copio_a_memTable(TKorQuery &Tabla) const;

    DBConn &database() const { return m_db; }

private:
    friend class TFields;
    TField fieldAt(int index) const;

    struct Param
    {
        QString name;
        QVariant value;
    };
    // The statement's text work and its kept ODBC statement, done once per text.
    struct Statement;

    void clearResult();
    void execute(bool readRows);
    bool isRemote() const { return m_db.tipo == TDBAccess::BdWebData; }
    QString postRemote(TDBAction action);
    QStringList remoteLines() const;
    QString literal(const QVariant &value) const;
    const QString &statementText(bool execForm);
    void readResult();
    int maxOf(const QString &tabla, const QString &clave);
    void insertKey(const QString &tabla, const QString &clave, int value);
    bool tryInsertKey(const QString &tabla, const QString &clave, int value, int attempt);
    QString stamp() const;
    static QString tableOfStatement(const QString &sql);

    DBConn &m_db;
    bool m_uniDirectional;
    bool m_log = false; // SQL log switch; no query turns it on
    bool m_active = false;
    std::vector<Param> m_params;

    void dropStaleStatement();
    std::unique_ptr<Statement> m_stmt;

    QStringList m_columns;
    ResultRows m_rows;
    qsizetype m_row = 0;
    qint64 m_rowsAffected = 0;
    QString m_lastUpdate;
};

} // namespace norva::common
