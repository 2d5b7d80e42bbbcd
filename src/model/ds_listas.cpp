// The lists and totals of the DS header: rows for the dialogs that choose
// stored DSs, and the package and weight totals of the loaded DS.
#include "ds_cabezal.h"

#include "catalogs/catalog_support.h"
#include "catalogs/ds_tipos_operacion.h"
#include "ds_mensaje.h"
#include "ds_sql.h"
#include "tablas.h"

#include <common/text_routines.h>

#include <QHash>

namespace norva::model {

using detail::setStatement;

namespace {

// Operation type names asked once per letter while one list fills.
class NombresOperacion
{
public:
    explicit NombresOperacion(const ds_tipos_operacion &tipos) : m_tipos(tipos) {}
    QString operator()(const QString &codigo)
    {
        auto it = m_nombres.constFind(codigo);
        if (it == m_nombres.constEnd())
            it = m_nombres.insert(codigo, m_tipos.doy_nombre(codigo));
        return *it;
    }

private:
    const ds_tipos_operacion &m_tipos;
    QHash<QString, QString> m_nombres;
};

// Entry dates as "dd/MM/yyyy", worked out with arithmetic; a row whose stored
// date is that of the row before it (the list runs newest first) takes its
// text without reading the date again.
class FechasIngreso
{
public:
    QString operator()(const common::TField &campo)
    {
        const QString guardada = campo.AsString();
        if (guardada != m_guardada || m_texto.isNull()) {
            m_guardada = guardada;
            m_texto = texto(campo.AsInteger());
        }
        return m_texto;
    }

private:
    static QString texto(int n)
    {
        // Eight digits: the day, month and year are the number's own pieces.
        if (n < 10000101 || n > 99991231)
            return common::FormatYyyymmdd(QString::number(n), QStringLiteral("dd/MM/yyyy"));
        const int y = n / 10000, m = n / 100 % 100, d = n % 100;
        // Day 0 of the old date numbers (30/12/1899) and the days before it mean no date.
        if (!QDate::isValid(y, m, d) || n <= 18991230)
            return QString();
        const QChar digitos[10] = {QChar(u'0' + d / 10), QChar(u'0' + d % 10), QChar(u'/'),
                                   QChar(u'0' + m / 10), QChar(u'0' + m % 10), QChar(u'/'),
                                   QChar(u'0' + y / 1000), QChar(u'0' + y / 100 % 10),
                                   QChar(u'0' + y / 10 % 10), QChar(u'0' + y % 10)};
        return QString(digitos, 10);
    }

    QString m_guardada;
    QString m_texto;
};

} // namespace

void ds_cabezal::cargo_lista_envios(QList<ListRow> &lista, const QString &declarante, const ds_tipos_operacion &tipos)
{
    lista.clear();
    NombresOperacion nombreOperacion(tipos);
    setStatement(Cons, {"select * from ds000001", "where NOMBREDCL=:declarante", "and (estado=0 or estado=4 or estado=1)",
                     "order by id"});
    Cons.ParamByName(QStringLiteral("declarante"), declarante);
    Cons.Open();
    for (; !Cons.Eof(); Cons.Next()) {
        const int nroDs = Cons.FieldByName(QStringLiteral("ds")).AsInteger();
        const QString tporgc = Cons.FieldByName(QStringLiteral("tporgc")).AsString();
        QString operacion;
        if (nroDs == 0)
            operacion = QStringLiteral("Alta");
        else if (tporgc == QLatin1String("M"))
            operacion = QStringLiteral("Modificacion");
        else if (tporgc == QLatin1String("B"))
            operacion = QStringLiteral("Baja");
        else
            operacion = QStringLiteral("Sin Operacion");
        ListRow row;
        row.caption = Cons.FieldByName(QStringLiteral("numero")).AsString();
        row.subItems << ds_mensaje::R(nroDs, 8)
                     << nombreOperacion(Cons.FieldByName(QStringLiteral("tpotmt")).AsString()) << operacion
                     << Cons.FieldByName(QStringLiteral("idtransaccion")).AsString() << QString();
        row.imageIndex = Cons.FieldByName(QStringLiteral("id")).AsInteger();
        lista.append(row);
    }
    Cons.Close();
}

void ds_cabezal::cargo_lista_envios_asos(QList<ListRow> &lista, const QString &declarante)
{
    lista.clear();
    setStatement(Cons, {"select a.*,d.numero,d.ds,d.id from ds000001 d, ds000010 a", "where d.NOMBREDCL=:declarante",
                     "and d.id=a.id_ds"});
    Cons.SQL << QStringLiteral("and a.operacion>") + Cons.StrQuoted(QString())
             << QStringLiteral("and a.estado<>1") << QStringLiteral("order by d.id,a.linea_ds,a.orden");
    Cons.ParamByName(QStringLiteral("declarante"), declarante);
    Cons.Open();
    for (; !Cons.Eof(); Cons.Next()) {
        ListRow row;
        row.caption = Cons.FieldByName(QStringLiteral("numero")).AsString();
        row.subItems << ds_mensaje::R(Cons.FieldByName(QStringLiteral("ds")).AsInteger(), 6)
                     << ds_mensaje::R(Cons.FieldByName(QStringLiteral("linea_ds")).AsInteger(), 3)
                     << ds_mensaje::R(Cons.FieldByName(QStringLiteral("orden")).AsInteger(), 2)
                     << ds_mensaje::R(Cons.FieldByName(QStringLiteral("conoc")).AsInteger(), 4)
                     << ds_mensaje::R(Cons.FieldByName(QStringLiteral("linea")).AsInteger(), 4)
                     << ds_mensaje::F(Cons.FieldByName(QStringLiteral("bultos")).AsFloat(), 15, 3)
                     << texto_de_la_operacion(Cons.FieldByName(QStringLiteral("operacion")).AsString()) << QString();
        row.imageIndex = Cons.FieldByName(QStringLiteral("id")).AsInteger();
        lista.append(row);
    }
    Cons.Close();
}

void ds_cabezal::cargo_lista(QList<ListRow> &lista, bool todas, const QString &tipo_oper, int estado,
                             const QDate &desde, const QDate &hasta, const QString &nombre, const QString &numero)
{
    const int limite = todas ? -1 : 100;
    const QString fdesde = desde.toString(QStringLiteral("yyyyMMdd"));
    const QString fhasta = hasta.addDays(1).toString(QStringLiteral("yyyyMMdd"));

    lista.clear();
    // ds is an integer column: a DS number that is no number matches no DS on any engine.
    const std::optional<int> nroDs = detail::integerKey(numero);
    if (!numero.isEmpty() && !nroDs)
        return;

    // Only the columns the rows show: the list may hold every stored DS. The
    // operation names come with the rows, as stored when the list is asked
    // for, joined once rather than looked up row by row.
    setStatement(Cons, {"select id,numero,ds,mandes,fechaIngresado,estado,tipos.nombre",
                        "from ds000001 left join " + ds_tipos_operacion::nombres()
                            + " tipos on tipos.codigo=ds000001.tpotmt",
                        "where 1=1"});
    // The dates are the program's own digits, written into the text: with them
    // as parameters PostgreSQL settles after a few lists on a plan made for any
    // range, which sorts the whole table instead of reading the newest rows.
    if (numero.isEmpty())
        Cons.SQL << QStringLiteral("and fechaIngresado <") + Cons.StrQuoted(fhasta)
                 << QStringLiteral("and fechaIngresado >=") + Cons.StrQuoted(fdesde);
    if (!tipo_oper.isEmpty())
        Cons.SQL << QStringLiteral("and TPOTMT = :tipo_oper");
    if (estado != -1)
        Cons.SQL << QStringLiteral("and estado = :estado");
    if (!nombre.isEmpty())
        Cons.SQL << QStringLiteral("and numero like :nombre") + QLatin1String(tablas::escapeLike);
    if (!numero.isEmpty())
        Cons.SQL << QStringLiteral("and ds = :numero");
    Cons.SQL << QStringLiteral("order by id desc");
    // The newest ones only: the database reads no more rows than are shown.
    if (limite >= 0)
        Cons.SQL << QStringLiteral("limit %1").arg(limite);
    if (!tipo_oper.isEmpty())
        Cons.ParamByName(QStringLiteral("tipo_oper"), tipo_oper);
    if (estado != -1)
        Cons.ParamByName(QStringLiteral("estado"), estado);
    if (!nombre.isEmpty())
        Cons.ParamByName(QStringLiteral("nombre"), tablas::contiene(nombre));
    if (nroDs && !numero.isEmpty())
        Cons.ParamByName(QStringLiteral("numero"), *nroDs);
    Cons.Open();

    FechasIngreso fechaIngreso;
    lista.reserve(limite < 0 ? Cons.RecordCount() : qMin(limite, Cons.RecordCount()));
    // The columns in the order the select names them.
    enum { cId, cNumero, cDs, cMandes, cFechaIngresado, cEstado, cNombreOperacion };
    const common::TFields campos = Cons.Fields();
    for (; !Cons.Eof() && (limite < 0 || lista.size() < limite); Cons.Next()) {
        ListRow row;
        row.subItems.reserve(4);
        row.caption = campos[cNumero].AsString();
        row.subItems << campos[cNombreOperacion].AsString() << ds_mensaje::R(campos[cDs].AsInteger(), 10)
                     << campos[cMandes].AsString() << fechaIngreso(campos[cFechaIngresado]);
        row.stateIndex = campos[cId].AsInteger();
        row.imageIndex = campos[cEstado].AsInteger();
        lista.append(std::move(row));
    }
    Cons.Close();
}

void ds_cabezal::cargo_lista_dst_numeradas(QStringList &l)
{
    l.clear();
    setStatement(Cons, {"Select id from ds000001", "where estado=3", "and ds>0", "and tpotmt=:tipo", "order by id"});
    Cons.ParamByName(QStringLiteral("tipo"), QStringLiteral("Z"));
    Cons.Open();
    for (; !Cons.Eof(); Cons.Next())
        l << QString::number(Cons.FieldByName(QStringLiteral("id")).AsInteger());
    Cons.Close();
}

void ds_cabezal::cargo_lista_norva_numeradas_segun_manif(QStringList &l, const QString &numManif,
                                                         const QString &fechaManif)
{
    l.clear();
    setStatement(Cons, {"Select id from ds000001", "where estado=3", "and ds>0", "and mandes=:mandes",
                     "and fechaManDes=:fecha", "order by id"});
    Cons.ParamByName(QStringLiteral("mandes"), numManif);
    Cons.ParamByName(QStringLiteral("fecha"), fechaManif);
    Cons.Open();
    for (; !Cons.Eof(); Cons.Next())
        l << QString::number(Cons.FieldByName(QStringLiteral("id")).AsInteger());
    Cons.Close();
}

double ds_cabezal::doy_total_bultos() const
{
    double total = 0;
    for (int i = 0; i < lineas.Count(); ++i) {
        if (lineas.GetItem(i)->estado == 0)
            total += lineas.GetItem(i)->CntBul;
    }
    return total;
}

double ds_cabezal::doy_total_peso() const
{
    double total = 0;
    for (int i = 0; i < lineas.Count(); ++i) {
        if (lineas.GetItem(i)->estado == 0)
            total += lineas.GetItem(i)->PesBru;
    }
    return total;
}

} // namespace norva::model
