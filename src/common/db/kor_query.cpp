/*
 * Runs SQL over ODBC or through the remote data service and keeps the whole result in memory,
 * where fields are read as text, integers or reals. Locally, the SQL lines become one text, each
 * ":name" with a matching parameter becomes "?", and a kept statement is prepared if needed, bound
 * and executed; its rows are copied before the cursor closes. Remotely, parameters are written in
 * as literals and the text is posted. statementText() must run before execute() or postRemote(),
 * which use its last outcome. Session and schema counters decide whether a kept statement may be
 * reused.
 */
#include "kor_query.h"

#include "odbc_handle.h"
#include "sql_log.h"

#include <common/presenter.h>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace norva::common {

using detail::check;
using detail::fromWide;
using detail::OdbcHandle;
using detail::succeeded;
using detail::wide;

// ---- TField

namespace {

// Whole numbers are tried first, so a large 64-bit value does not lose digits in a double. Other
// numbers are rounded, halves away from zero: " 2.5 " gives 3 and "-2.5" gives -3. Text that is no
// number, such as "12abc", gives 0.
qint64 integerOfText(const QString &value)
{
    const QString text = value.trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    const double d = text.toDouble(&ok);
    return ok ? qint64(std::llround(d)) : 0;
}

// Whole and real numbers are read in their own kind; everything else
// (decimals included, which keep their digits) as text.
TCell::Kind kindOfColumn(SQLSMALLINT type)
{
    switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        return TCell::Kind::Integer;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
        return TCell::Kind::Real;
    default:
        return TCell::Kind::Text;
    }
}

// QString's conversion follows the C locale whatever the user's settings: "1.5" is read, while
// "1,5" fails and gives 0.
double realOfText(const QString &value)
{
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    return ok ? d : 0;
}

} // namespace

QString TField::AsString() const
{
    // A field without a cell may stand on a plain text instead; with neither it reads as empty,
    // and as 0 in the numeric readers below.
    if (!m_cell)
        return m_text ? *m_text : QString();
    switch (m_cell->kind) {
    case TCell::Kind::Integer:
        return QString::number(m_cell->integer);
    case TCell::Kind::Real:
        // Writes the fewest digits that read back as the same double, so 0.1 is shown as "0.1".
        return QString::number(m_cell->real, 'g', QLocale::FloatingPointShortest);
    case TCell::Kind::Text:
        return m_cell->text;
    case TCell::Kind::Null:
        break;
    }
    return QString();
}

int TField::AsInteger() const
{
    // Narrows the 64-bit value to int, so it suits only columns whose values fit 32 bits; wider
    // keys need AsLargeInt().
    return int(AsLargeInt());
}

qint64 TField::AsLargeInt() const
{
    if (!m_cell)
        return m_text ? integerOfText(*m_text) : 0;
    switch (m_cell->kind) {
    case TCell::Kind::Integer:
        return m_cell->integer;
    case TCell::Kind::Real:
        // Rounds as the text path does, so 2.5 gives 3 whether the driver reported a real or a
        // text column.
        return qint64(std::llround(m_cell->real));
    case TCell::Kind::Text:
        return integerOfText(m_cell->text);
    case TCell::Kind::Null:
        break;
    }
    return 0;
}

double TField::AsFloat() const
{
    if (!m_cell)
        return m_text ? realOfText(*m_text) : 0;
    switch (m_cell->kind) {
    case TCell::Kind::Integer:
        return double(m_cell->integer);
    case TCell::Kind::Real:
        return m_cell->real;
    case TCell::Kind::Text:
        return realOfText(m_cell->text);
    case TCell::Kind::Null:
        break;
    }
    return 0;
}

// ---- TKorQuery

namespace {

// A ":name" outside quotes: where it stands in the text and its name.
struct Marker
{
    qsizetype pos = 0;
    qsizetype size = 0; // with the colon
    QString name;
};

// The buffer a parameter position is bound to; it stays bound while its C
// type holds and the value fits, so a new value is only copied in.
struct Binding
{
    bool bound = false;
    SQLSMALLINT cType = 0;
    std::vector<char> buffer;
    // The driver is given the address of this field and of the buffer, and reads both at
    // SQLExecute. The vector of bindings must therefore not be resized once a position is bound.
    SQLLEN length = 0;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Every ":name" outside quotes; whether it becomes a marker depends on the parameters.
std::vector<Marker> markersOf(const QString &sql)
{
    std::vector<Marker> markers;
    // Holds the quote character that is open, or null outside quotes. Only the same character
    // closes it, so a colon in "it's :x" stays hidden.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            // A doubled quote closes here and opens again on the next character, so 'it''s :x' is
            // quoted throughout without a special case.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        // The character before the colon keeps times such as 12:30 and PostgreSQL casts out. In
        // ")::int" the first colon has no name after it and the second follows a colon, so neither
        // makes a marker.
        if (c == QLatin1Char(':') && (i == 0 || (sql[i - 1] != QLatin1Char(':') && !isNameChar(sql[i - 1])))) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            if (end > i + 1) {
                // For "id=:id" this stores position 3, size 3 with the colon, and the name "id".
                markers.push_back({i, end - i, sql.mid(i + 1, end - i - 1)});
                i = end - 1;
            }
        }
    }
    return markers;
}

bool isSchemaStatement(const QString &sql)
{
    const QString head = sql.trimmed().left(6).toUpper();
    // Six letters hold CREATE exactly but leave room after ALTER and DROP, hence the prefix tests
    // for those two.
    return head == QLatin1String("CREATE") || head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("DROP"));
}

// Case-insensitive equality; names of another length never match.
bool sameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

} // namespace

// Caches the work in three stages: text and markers from the SQL lines, the "?" text from the
// parameter names, and the ODBC statement with its buffers. New lines reset the second stage, and
// execute() compares odbcText with preparedText before it reuses the third. Parameter values
// belong to no stage, so changing only values costs a bind and no prepare.
struct TKorQuery::Statement
{
    // The text, worked out when the lines change.
    bool textKnown = false;
    bool execForm = false;
    QStringList lines;
    QString text;
    // False only for an UPDATE text in statement form that lacks a WHERE; ExecSQL() refuses to run
    // it.
    bool hasWhere = true;
    bool schemaChange = false;
    std::vector<Marker> markers;

    // The parameter names last seen and what they make of the text.
    bool resolved = false;
    QStringList paramNames;
    QString odbcText;
    std::vector<int> paramOfPosition; // index into the parameters of each "?"

    // The kept ODBC statement and its bound buffers.
    OdbcHandle handle;
    // The two counters as they stood at the prepare. A different session means the handle died
    // with its connection; a different schema number means the plan may be out of date.
    quint64 session = 0;
    quint64 schema = 0;
    QString preparedText;
    bool cursorOpen = false;
    std::vector<Binding> bindings;
    bool columnsKnown = false;
    QStringList columns;
    std::vector<TCell::Kind> kinds; // how each column is read

    QString context() const
    {
        // Built from the text with its ":name" markers, so parameter values do not appear in
        // messages. It is put on one line and cut at 300 characters to keep errors readable.
        return QStringLiteral("running \"%1\"").arg(text.simplified().left(300));
    }

    void check(SQLRETURN rc) const
    {
        // SQL_NO_DATA passes because ODBC returns it for an UPDATE or DELETE that touched no row,
        // which is no failure.
        if (!succeeded(rc) && rc != SQL_NO_DATA)
            detail::check(rc, SQL_HANDLE_STMT, handle.get(), context());
    }

    // For a handle whose connection is gone. Everything learnt from it is cleared as well, so the
    // next run prepares anew.
    void forget() noexcept
    {
        handle.forget();
        dropPrepared();
    }

    // Leaves the handle itself to the caller, which replaces, forgets or resets it. The buffers it
    // was bound to are destroyed here, so the old handle must not be executed afterwards.
    void dropPrepared() noexcept
    {
        preparedText.clear();
        bindings.clear();
        columnsKnown = false;
        columns.clear();
        kinds.clear();
        cursorOpen = false;
    }

    void setText(const QStringList &sql, bool asStatement)
    {
        // Stays false until the last step, so if an allocation throws halfway the partial text is
        // not taken for the finished one. resolve() uses its own flag in the same way.
        textKnown = false;
        lines = sql;
        execForm = asStatement;
        text.clear();
        if (asStatement) {
            for (const QString &line : sql)
                text += line + QLatin1Char('\n');
            hasWhere = tieneWhere(text);
        } else {
            text = sql.join(QLatin1Char('\n'));
            hasWhere = true;
        }
        schemaChange = isSchemaStatement(text);
        markers = markersOf(text);
        resolved = false;
        textKnown = true;
    }

    // Which ":name" of the text are parameters; the text sent to ODBC follows.
    void resolve(const std::vector<Param> &params)
    {
        // The names must agree in order as well as in spelling, because paramOfPosition stores
        // indexes into the parameter list.
        if (resolved && paramNames.size() == qsizetype(params.size())) {
            bool same = true;
            for (size_t i = 0; i < params.size() && same; ++i)
                same = paramNames[qsizetype(i)] == params[i].name;
            if (same)
                return;
        }
        resolved = false;
        paramNames.clear();
        for (const Param &p : params)
            paramNames.append(p.name);
        odbcText.clear();
        odbcText.reserve(text.size());
        paramOfPosition.clear();
        qsizetype from = 0;
        for (const Marker &m : markers) {
            const auto found = std::find_if(params.begin(), params.end(),
                                            [&](const Param &p) { return sameName(p.name, m.name); });
            // A ":name" without a parameter stays in the text as written: "from" is not moved, so
            // the next piece copied includes it. With only y set, "a=:x and b=:y" becomes "a=:x
            // and b=?".
            if (found == params.end())
                continue;
            odbcText += QStringView(text).mid(from, m.pos - from);
            odbcText += QLatin1Char('?');
            from = m.pos + m.size;
            // A repeated name gets a position each time. With parameters x and y, "a=:x or b=:y or
            // c=:x" yields 0, 1, 0.
            paramOfPosition.push_back(int(found - params.begin()));
        }
        odbcText += QStringView(text).mid(from);
        resolved = true;
    }

    void prepare(DBConn &db)
    {
        dropPrepared();
        handle = OdbcHandle(SQL_HANDLE_STMT, db.odbc().dbc.get());
        session = db.session();
        // Read before the prepare: if the schema changes in the meantime, the stored number is
        // already old and the next run prepares again.
        schema = db.schemaGeneration();
        check(SQLPrepareW(handle.get(), wide(odbcText), SQLINTEGER(odbcText.size())));
        // Recorded only after the prepare succeeded, so the text of a failed one is never mistaken
        // for a prepared text.
        preparedText = odbcText;
        bindings.resize(paramOfPosition.size());
    }

    // Copies each value into its position's buffer; a position is bound again
    // only when its C type changes or its value outgrows the buffer.
    void bind(const std::vector<Param> &params)
    {
        // ODBC counts positions from 1, the vectors from 0. The value is looked up through the
        // position, so one parameter may fill several.
        for (size_t i = 0; i < paramOfPosition.size(); ++i)
            bindOne(SQLUSMALLINT(i + 1), bindings[i], params[size_t(paramOfPosition[i])].value);
    }

    // The type held by the variant picks the C and SQL types; whatever is neither a whole number
    // nor a real, dates and decimals included, goes as wide text.
    void bindOne(SQLUSMALLINT position, Binding &b, const QVariant &value)
    {
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 0;
        const void *data = nullptr;
        size_t size = 0;
        SQLINTEGER int32 = 0;
        SQLBIGINT int64 = 0;
        double real = 0;
        // Declared outside the switch because "data" points into it until the copy below. The copy
        // takes UTF-16 units as they are and so relies on SQLWCHAR being two bytes wide.
        QString string;
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Bool:
            int32 = value.toInt();
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            columnSize = 10;
            data = &int32;
            size = sizeof int32;
            break;
        // Unsigned values go as 64 bits because those above 2147483647 do not fit the 32-bit case
        // above.
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Long:
            int64 = value.toLongLong();
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            columnSize = 19;
            data = &int64;
            size = sizeof int64;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            real = value.toDouble();
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            columnSize = 15;
            data = &real;
            size = sizeof real;
            break;
        default:
            string = value.toString();
            data = string.utf16();
            size = size_t(string.size()) * sizeof(SQLWCHAR);
            break;
        }
        // With two-byte units, a text of 10 characters gets room for 32, so later values up to
        // that length reuse the binding. One of 40 outgrows it and gets room for 60. A number
        // always fits a buffer made for its own C type.
        const bool fits = b.bound && b.cType == cType && b.buffer.size() >= size + sizeof(SQLWCHAR);
        if (!fits) {
            // Room for a little more text, so the next values of a column fit.
            const size_t room = cType == SQL_C_WCHAR ? qMax<size_t>(size + size / 2, 32 * sizeof(SQLWCHAR)) : size;
            b.buffer.assign(room + sizeof(SQLWCHAR), 0);
            b.cType = cType;
            if (cType == SQL_C_WCHAR)
                columnSize = SQLULEN(room / sizeof(SQLWCHAR));
            // The new buffer may lie at another address, and the driver still holds the old one,
            // so the position has to be bound again.
            b.bound = false;
        }
        std::memcpy(b.buffer.data(), data, size);
        if (cType == SQL_C_WCHAR)
            std::memset(b.buffer.data() + size, 0, sizeof(SQLWCHAR));
        b.length = value.isNull() && value.metaType().isValid() ? SQL_NULL_DATA : SQLLEN(size);
        if (!b.bound) {
            check(SQLBindParameter(handle.get(), position, SQL_PARAM_INPUT, cType, sqlType, columnSize, 0,
                                   b.buffer.data(), SQLLEN(b.buffer.size()), &b.length));
            b.bound = true;
        }
    }
};

TKorQuery::TKorQuery(DBConn &db, bool uniDirectional)
    : Driver(db.TipoMotor)
    , m_db(db)
    , m_uniDirectional(uniDirectional)
    , m_stmt(std::make_unique<Statement>())
{
}

// The connection must outlive the query, since its session is read here. A handle already freed
// with a closed connection has to be let go before the members are destroyed.
TKorQuery::~TKorQuery() noexcept
{
    dropStaleStatement();
}

// A statement made before the connection closed was freed with it.
void TKorQuery::dropStaleStatement()
{
    // The session is compared as well because a connection that was closed and opened again
    // reports itself connected, although the handle belongs to the earlier one.
    if (m_stmt->handle && (m_stmt->session != m_db.session() || !m_db.IsConnected()))
        m_stmt->forget();
}

void TKorQuery::setActive(bool value)
{
    // Closing drops the parameters along with the rows, so they must be set again before the next
    // opening. The prepared statement is kept for reuse.
    if (!value) {
        m_active = false;
        m_params.clear();
        m_columns.clear();
        m_rows.clear();
        m_row = 0;
        return;
    }
    statementText(false);
    if (isRemote()) {
        // Marked closed before the request, so a refused or unreadable answer leaves the query
        // inactive.
        m_active = false;
        clearResult();
        const QString answer = postRemote(TDBAction::DbActive);
        // Covers only the reading of the answer: postRemote() already adds the context to its own
        // failures, which would otherwise carry it twice.
        try {
            RemoteAnswerTable table = detail::readRemoteTable(answer);
            m_columns = std::move(table.columns);
            m_rows = std::move(table.rows);
        } catch (const DbError &e) {
            throw e.withContext(m_stmt->context());
        }
    } else {
        execute(true);
    }
    m_active = true;
}

void TKorQuery::Next()
{
    // Stops one place past the last row, where fieldAt() reports that there is no current row.
    if (m_row < qsizetype(m_rows.size()))
        ++m_row;
}

void TKorQuery::Last()
{
    if (m_log)
        LogSql(SQL);
    // An empty result stays at row 0, which equals the row count and so counts as no current row.
    m_row = m_rows.empty() ? 0 : qsizetype(m_rows.size()) - 1;
}

QString TKorQuery::FieldName(const QString &name) const
{
    // DBF files hold at most ten characters of a field name, so "DESCRIPCION" is looked up as
    // "DESCRIPCIO".
    return Driver == QLatin1String("DBF") ? name.left(10) : name;
}

std::optional<int> TKorQuery::fieldIndex(const QString &fieldName) const
{
    const QString name = FieldName(fieldName);
    // When two columns share a name, as after a join, the first one wins; the other can be reached
    // by index through fieldAt().
    for (int i = 0; i < m_columns.size(); ++i) {
        if (sameName(m_columns[i], name))
            return i;
    }
    return std::nullopt;
}

TField TKorQuery::FieldByName(const QString &fieldName) const
{
    const std::optional<int> index = fieldIndex(fieldName);
    if (!index)
        throw DbError(QStringLiteral("field '%1' not found").arg(fieldName));
    return fieldAt(*index);
}

TField TKorQuery::fieldAt(int index) const
{
    if (index < 0 || index >= m_columns.size())
        throw DbError(QStringLiteral("field %1 not found: the result has %2").arg(index).arg(m_columns.size()));
    // Catches both an empty result and a position past the last row.
    if (m_row >= qsizetype(m_rows.size()))
        throw DbError(QStringLiteral("field '%1': no current row").arg(m_columns[index]));
    // A value the remote answer did not give reads as NULL.
    static const TCell none;
    const TCell *cell = m_rows.cell(size_t(m_row), index);
    return TField(m_columns[index], cell ? *cell : none);
}

// ---- views of the result

int TFieldDefs::Count() const
{
    return int(m_query->GetFieldNames().size());
}

TFieldDef TFieldDefs::operator[](int index) const
{
    const QStringList names = m_query->GetFieldNames();
    if (index < 0 || index >= names.size())
        throw DbError(QStringLiteral("field definition %1 not found: the result has %2").arg(index).arg(names.size()));
    // Field numbers start at 1 while the index starts at 0.
    return TFieldDef{names[index], index + 1};
}

int TFields::Count() const
{
    return int(m_query->GetFieldNames().size());
}

TField TFields::operator[](int index) const
{
    return m_query->fieldAt(index);
}

TField TFields::FieldByName(const QString &fieldName) const
{
    return m_query->FieldByName(fieldName);
}

// These calls all go to the query behind the view, so moving or closing through the view moves or
// closes the query itself.
bool TDataSet::Active() const { return m_query->Active(); }
bool TDataSet::Eof() const { return m_query->Eof(); }
int TDataSet::RecordCount() const { return m_query->RecordCount(); }
void TDataSet::First() { m_query->First(); }
void TDataSet::Next() { m_query->Next(); }
void TDataSet::Close() { m_query->Close(); }
TField TDataSet::FieldByName(const QString &fieldName) const { return m_query->FieldByName(fieldName); }
TFields TDataSet::Fields() const { return m_query->Fields(); }
TFieldDefs TDataSet::FieldDefs() const { return m_query->FieldDefs(); }

// Only a text that begins with UPDATE and a blank is examined; others count as having a WHERE. The
// word must be followed by a blank to be found.
bool TKorQuery::tieneWhere(const QString &consulta)
{
    const QString upper = consulta.toUpper();
    if (upper.startsWith(QLatin1String("UPDATE ")))
        return upper.contains(QLatin1String("WHERE "));
    return true;
}

// The whole text of the SQL lines: as a statement each line ends with a line
// break, as a query they are joined by one. Worked out again only when the lines change.
const QString &TKorQuery::statementText(bool execForm)
{
    Statement &st = *m_stmt;
    // The form is part of the test because the same lines give different texts: "A" and "B" become
    // "A\nB" as a query and "A\nB\n" as a statement. The returned reference holds until the text
    // is next worked out.
    if (!st.textKnown || st.execForm != execForm || st.lines != SQL)
        st.setText(SQL, execForm);
    return st.text;
}

QString TKorQuery::ExecSQL()
{
    const QString &text = statementText(true);
    if (m_log)
        LogSql(SQL);
    // Refused before anything reaches either back end, so no row has been touched when this
    // raises.
    if (!m_stmt->hasWhere) {
        ShowSystemError(QStringLiteral("KorQuery"), QStringLiteral("Falta el where en la consulta"), nullptr, text);
        throw DbError(QStringLiteral("Falta el where en la consulta"));
    }
    QString answer;
    if (isRemote())
        answer = postRemote(TDBAction::DbExecSql);
    else
        execute(false);
    // Reached only after the statement succeeded, since both paths raise on failure. A text in
    // which no table is found is passed over.
    if (ValidarUpdate) {
        const QString tabla = tableOfStatement(m_stmt->text);
        if (!tabla.isEmpty())
            Seteo_Vigencia(tabla);
    }
    return answer;
}

// Sends the statement worked out last to the remote data service.
QString TKorQuery::postRemote(TDBAction action)
{
    if (!m_db.IsConnected())
        throw DbError(QStringLiteral("running a statement: not connected"), QStringLiteral("08003"));
    // The request belongs to the connection and is shared by its queries, so its Query is
    // overwritten at each post.
    TDBRequest &request = m_db.Request;
    request.Query = remoteLines();
    QByteArray ms;
    try {
        request.CreateRequest(action, ms);
        return request.Execute(ms);
    } catch (const DbError &e) {
        throw e.withContext(m_stmt->context());
    }
}

// The SQL lines with each parameter written in as a literal: the service
// takes text only. Markers are those the local engines bind.
QStringList TKorQuery::remoteLines() const
{
    // Markers are sought in the joined text and not line by line, so a quote opened on one line
    // still hides a colon on the next.
    const QString text = SQL.join(QLatin1Char('\n'));
    const std::vector<Marker> markers = markersOf(text);
    QStringList lines;
    size_t next = 0;
    qsizetype lineStart = 0;
    for (const QString &line : SQL) {
        const qsizetype lineEnd = lineStart + line.size();
        QString out;
        qsizetype from = lineStart;
        // Markers come in ascending order, so "next" carries on from line to line. A name ends at
        // a line break at the latest, so no marker spans two lines.
        for (; next < markers.size() && markers[next].pos < lineEnd; ++next) {
            const Marker &m = markers[next];
            const auto found = std::find_if(m_params.begin(), m_params.end(),
                                            [&](const Param &p) { return sameName(p.name, m.name); });
            if (found == m_params.end())
                continue;
            out += QStringView(text).mid(from, m.pos - from);
            out += literal(found->value);
            from = m.pos + m.size;
        }
        out += QStringView(text).mid(from, lineEnd - from);
        lines.append(out);
        // The extra one is the line break of the joined text. After "a=1" the second line starts
        // at 4, so the marker in "and b=:x" stands at position 10.
        lineStart = lineEnd + 1;
    }
    return lines;
}

// Numbers are written independently of the locale, with booleans as 1 or 0. Other values are
// quoted as text, after any doubling of backslashes, so that the added quotes enclose the finished
// value.
QString TKorQuery::literal(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    QString text = value.toString();
    // MySQL reads a backslash in a literal as an escape.
    if (Driver == QLatin1String("MYSQL"))
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return StrQuoted(text);
}

void TKorQuery::copio_a_memTable(TKorQuery &Tabla) const
{
    if (!m_active)
        throw DbError(QStringLiteral("copying rows: the query is not open"));
    // Copying onto itself would gain nothing and would move the current row back to the start.
    if (&Tabla == this)
        return;
    // Only the result is handed over: the target keeps its own SQL, parameters and statement, and
    // starts at its first row.
    Tabla.m_columns = m_columns;
    Tabla.m_rows = m_rows;
    Tabla.m_row = 0;
    Tabla.m_rowsAffected = 0;
    Tabla.m_active = true;
}

void TKorQuery::ParamByName(const QString &param, const QVariant &value)
{
    // Replacing a value leaves names and order alone, so the prepared text stays valid. A new name
    // goes at the end and makes resolve() work the markers out again.
    for (Param &p : m_params) {
        if (sameName(p.name, param)) {
            p.value = value;
            return;
        }
    }
    m_params.push_back({param, value});
}

QStringList TKorQuery::Parameters() const
{
    QStringList list;
    for (const Param &p : m_params)
        list.append(p.name + QLatin1Char('=') + p.value.toString());
    return list;
}

void TKorQuery::clearResult()
{
    m_columns.clear();
    m_rows.clear();
    m_row = 0;
    m_rowsAffected = 0;
}

// Runs the text statementText() worked out last.
void TKorQuery::execute(bool readRows)
{
    if (!m_db.IsConnected())
        throw DbError(QStringLiteral("running a statement: not connected"), QStringLiteral("08003"));

    clearResult();
    // Must come before the reuse test below, which would otherwise accept a handle from a closed
    // session.
    dropStaleStatement();
    Statement &st = *m_stmt;
    st.resolve(m_params);

    // The statement stays prepared while its text and the schema are unchanged,
    // so a collection saved row by row is prepared once.
    const bool reused = st.handle && st.odbcText == st.preparedText && st.schema == m_db.schemaGeneration()
                        && st.bindings.size() == st.paramOfPosition.size();
    if (reused) {
        // A cursor is still open here only if an earlier run raised while reading its rows; ODBC
        // refuses to execute the statement again until it is closed.
        if (st.cursorOpen)
            SQLFreeStmt(st.handle.get(), SQL_CLOSE);
        st.cursorOpen = false;
    } else {
        st.prepare(m_db);
    }
    st.bind(m_params);

    SQLRETURN rc = SQLExecute(st.handle.get());
    if (!succeeded(rc) && rc != SQL_NO_DATA) {
        // The diagnostics are taken at once, because the next ODBC call on the handle replaces
        // them.
        DbError error = detail::errorOf(st.context(), detail::diagnostics(SQL_HANDLE_STMT, st.handle.get()));
        // Another connection changed the table under the kept statement, so it
        // ran nothing: prepare it again once. Inside a transaction the failure
        // has already ended a PostgreSQL one, so it stands.
        if (reused && error.isStalePlan() && !m_db.inTransaction()) {
            st.prepare(m_db);
            st.bind(m_params);
            rc = SQLExecute(st.handle.get());
            // A failure of the second attempt replaces the first error; there is no third attempt.
            if (!succeeded(rc) && rc != SQL_NO_DATA)
                error = detail::errorOf(st.context(), detail::diagnostics(SQL_HANDLE_STMT, st.handle.get()));
        }
        if (!succeeded(rc) && rc != SQL_NO_DATA) {
            // A failed statement may leave the driver's prepared state unusable.
            st.handle.reset();
            st.dropPrepared();
            throw error;
        }
    }
    st.cursorOpen = true;
    SQLHSTMT stmt = st.handle.get();
    // The number stored at the prepare is now behind the counter, so this statement and the other
    // kept ones are prepared again on their next run.
    if (st.schemaChange)
        m_db.noteSchemaChange();
    SQLLEN count = 0;
    if (succeeded(SQLRowCount(stmt, &count)))
        m_rowsAffected = count;
    if (readRows)
        readResult();
    // Closes the cursor but keeps the prepared plan and the bound buffers, which the next run
    // reuses.
    SQLFreeStmt(stmt, SQL_CLOSE);
    st.cursorOpen = false;
}

void TKorQuery::readResult()
{
    Statement &st = *m_stmt;
    SQLHSTMT stmt = st.handle.get();
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, QStringLiteral("reading columns"));
    // The columns of a kept statement are described once.
    if (!st.columnsKnown || st.columns.size() != columns) {
        st.columns.clear();
        st.kinds.clear();
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt, SQLUSMALLINT(c), name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size,
                                  &digits, &nullable),
                  SQL_HANDLE_STMT, stmt, QStringLiteral("reading columns"));
            // The driver reports the full length of the name even when it had to cut it, so the
            // length is limited to the 255 characters the array can hold besides its terminator.
            st.columns.append(fromWide(name, qMin<qsizetype>(nameLen, 255)));
            st.kinds.push_back(kindOfColumn(type));
        }
        st.columnsKnown = true;
    }
    m_columns = st.columns;
    // A statement that yields no result set has no cursor, and fetching from it would be an error.
    if (columns == 0)
        return;

    // The message names the column only when a read fails: building it for
    // every cell cost a tenth of a large load.
    const auto checkColumn = [&](SQLRETURN g, SQLSMALLINT c) {
        if (!succeeded(g) && g != SQL_NO_DATA)
            check(g, SQL_HANDLE_STMT, stmt, QStringLiteral("reading column ") + m_columns[c - 1]);
    };
    std::vector<SQLWCHAR> buffer(1024);
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt, QStringLiteral("fetching rows"));
        m_rows.beginRow();
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            // The driver writes numbers straight into this cell. Its kind is set only once a value
            // has arrived, so a NULL keeps the kind of a new cell.
            TCell &cell = m_rows.addCell(c - 1);
            const TCell::Kind kind = st.kinds[size_t(c - 1)];
            // Numbers in their own kind: no text made and parsed back per value.
            if (kind == TCell::Kind::Integer || kind == TCell::Kind::Real) {
                SQLLEN len = 0;
                const SQLRETURN g = kind == TCell::Kind::Integer
                                        ? SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_SBIGINT, &cell.integer, 0, &len)
                                        : SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_DOUBLE, &cell.real, 0, &len);
                checkColumn(g, c);
                if (g != SQL_NO_DATA && len != SQL_NULL_DATA)
                    cell.kind = kind;
                continue;
            }
            QString value;
            bool isNull = false;
            // Long text arrives in pieces, and "len" gives what was left before the current one.
            // With two-byte units, 2500 characters come as 1023, 1023 and 454: the first two calls
            // report truncation and the last returns SQL_SUCCESS, which ends the loop.
            for (;;) {
                SQLLEN len = 0;
                const SQLRETURN g = SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_WCHAR, buffer.data(),
                                               SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &len);
                if (g == SQL_NO_DATA)
                    break;
                checkColumn(g, c);
                if (len == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // One unit of the buffer goes to the terminator the driver adds to each piece, so
                // it must not be counted as text.
                const qsizetype room = qsizetype(buffer.size()) - 1;
                const qsizetype chars = (len == SQL_NO_TOTAL || len / qsizetype(sizeof(SQLWCHAR)) > room)
                                            ? room
                                            : len / qsizetype(sizeof(SQLWCHAR));
                // A value read in one piece is taken as made, not copied again.
                if (value.isEmpty() && chars > 0)
                    value = fromWide(buffer.data(), chars);
                else
                    value += fromWide(buffer.data(), chars);
                if (g == SQL_SUCCESS)
                    break;
            }
            // An empty text is stored as Text with no characters, which keeps it apart from NULL.
            if (!isNull) {
                cell.kind = TCell::Kind::Text;
                cell.text = std::move(value);
            }
        }
        m_rows.endRow();
    }
}

} // namespace norva::common
