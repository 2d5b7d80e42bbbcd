// Customs answers delivered as XML files, applied to the stored DSs; and the
// small maintenance operations on the record types and the send list.
#include "ds_cabezal.h"

#include "ds_sql.h"
#include "dss_errores.h"
#include "escribo.h"

#include <common/clock.h>
#include <common/http/https_client.h>
#include <common/list_sort.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_element.h>

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace norva::model {

using common::XmlElement;
using detail::setStatement;

namespace {

const QString sinDs = QStringLiteral("No coincide con ninguna DS");

// The records of an answer file: the children of the root's first child.
QList<XmlElement> leoRegistros(const QString &dir_archivo)
{
    // The bare file name, without its folder, opens every error raised here and is also handed to
    // the parser.
    const QString que = QStringLiteral("answer file ") + QFileInfo(dir_archivo).fileName();
    QFile archivo(dir_archivo);
    if (!archivo.open(QIODevice::ReadOnly))
        throw common::XmlError((que + QStringLiteral(": ") + archivo.errorString()).toStdString());
    // An answer file is bounded as an answer that comes over the network.
    const qint64 limite = common::maxAnswerSize();
    if (archivo.size() > limite)
        throw common::XmlError(QStringLiteral("%1: larger than %2 octets, the limit set by %3")
                                   .arg(que)
                                   .arg(limite)
                                   .arg(common::kMaxAnswerValue)
                                   .toStdString());
    // The octets judged above: read() sets aside all it is asked for.
    const QByteArray contenido = archivo.read(archivo.size());
    const XmlElement raiz = common::parseXmlElement(contenido, que);
    // A root without children is an empty answer, not an error: the callers then find no records
    // to apply.
    return raiz.children.isEmpty() ? QList<XmlElement>() : raiz.children.first().children;
}

// A child that holds text only; none when it is missing or holds elements.
std::optional<QString> texto(const XmlElement &registro, QStringView nombre)
{
    const XmlElement *hijo = registro.child(nombre);
    if (!hijo || !hijo->children.isEmpty())
        return std::nullopt;
    return hijo->text;
}

QString textoRecortado(const XmlElement &registro, QStringView nombre)
{
    return texto(registro, nombre).value_or(QString()).trimmed();
}

// An integer child; 0 when it is missing or holds no whole number.
int entero(const XmlElement &registro, QStringView nombre)
{
    // A number too large for an int also gives 0, because toInt reports failure that way; " 15 "
    // gives 15 and "12a" gives 0. The callers test for 0 or less as "no number".
    return textoRecortado(registro, nombre).toInt();
}

// The calls below pass image 0 for an accepted answer and 1 for an error or a record that matched
// nothing.
ListRow fila(const QString &caption, const QString &texto, int imagen)
{
    ListRow row;
    row.caption = caption;
    row.subItems << texto;
    row.imageIndex = imagen;
    return row;
}

} // namespace

// Works in two passes inside one transaction. The first gathers the error of each record and
// applies the numbering, modification or deletion it reports; the second stores the gathered
// errors DS by DS and sets state 4 on those without an accepting code. The object itself is the
// working copy, so what it held before is replaced by each Cargo. The result rows reach lista only
// after the commit, so a failure leaves lista as it was.
void ds_cabezal::proceso_archivo(const QString &dir_archivo, dss_errores &errores, QList<ListRow> &lista)
{
    // Read and parsed before the transaction opens and before errores is cleared, so an unreadable
    // file changes neither.
    const QList<XmlElement> registros = leoRegistros(dir_archivo);
    QList<ListRow> filas;
    common::JoinableTransaction tx(m_db);
    // Only this file's DSs are saved and marked.
    errores.Clear();
    for (const XmlElement &r : registros) {
        const int nroEnvio = entero(r, u"NRO_ENVIO");
        const int anoEnvio = entero(r, u"ANO_ENVIO");
        const QString codigo = texto(r, u"CODIGO_ERROR").value_or(QString());
        const int id = doy_codigo_ds(nroEnvio, anoEnvio);
        if (id == 0) {
            // It changes nothing: no DS has id 0, so an error kept under it would never be shown.
            filas << fila(QStringLiteral("Envio %1/%2").arg(nroEnvio).arg(anoEnvio),
                          sinDs + QStringLiteral(" - ") + codigo, 1);
            continue;
        }
        // Accepted records are kept too, not only failures: the second pass needs their codes to
        // tell an accepted DS from a rejected one. Several records of one DS gather in a single
        // list.
        errores.agrego_error(id, codigo, textoRecortado(r, u"DESCRIPCION_ERROR"),
                             textoRecortado(r, u"ESPECIFICACION_ERROR"), textoRecortado(r, u"TIPO_ERROR"));

        const int nroDs = entero(r, u"NRO_DS");
        const std::optional<QString> fechaTexto = texto(r, u"FECHA_NUMERACION");
        // The date element only has to be present here, even blank. A positive number without that
        // element applies nothing in this pass, though its error entry is still kept.
        if (nroDs > 0 && fechaTexto) {
            Cargo(id);
            // A DS customs never numbered can only be an addition.
            const QString tipoReg = ds == 0 ? QStringLiteral("A") : TpoRgC;
            if (codigo == QLatin1String("2599") && tipoReg == QLatin1String("A")) {
                // A text that is no date in the short format means today.
                QDate fecha = common::ListSort::DateValue(fechaTexto->trimmed());
                if (fecha == dia_cero())
                    fecha = common::now().date();
                numerar_ds(id, nroDs, fecha);
                filas << fila(numero, QStringLiteral("Numerado OK - ") + QString::number(nroDs), 0);
            } else if (codigo == QLatin1String("3225") && tipoReg == QLatin1String("M")) {
                Cambio_Estado(id, 3);
                // The transaction is closed: the next message draws a new one.
                idtransaccion.clear();
                guardoIdTransaccion(idtransaccion);
                filas << fila(numero, QStringLiteral("Modificado OK - ") + QString::number(nroDs), 0);
            }
        } else if (nroDs <= 0 && codigo == QLatin1String("2598") && Cargo(id)) {
            vuelvo_a_nueva();
            Salvo();
            filas << fila(numero, QStringLiteral("Eliminado OK"), 0);
        }
    }

    // This waits until all records are read, because a DS may have several and its list must be
    // complete before it is stored and judged.
    for (int i = 0; i < errores.Count(); ++i) {
        const ds_errores &delDs = errores.getitem(i)->item;
        QString ref;
        int estadoDs = 0;
        QString tipoReg;
        int nroDna = 0;
        // Only ref is needed afterwards: it names the DS in the busy message, in the state change
        // and in the result row.
        doy_carpeta_estado(delDs.id_ds, ref, estadoDs, tipoReg, nroDna);
        // Each DS's errors, named by the DS when another workstation holds them.
        escribo(m_db, TrabajoOcupado::Ds, ref, [&] { errores.salvo(delDs.id_ds); });
        // The test follows the save, so an accepted DS also has its old stored errors replaced. It
        // then keeps the state the first pass gave it.
        if (delDs.esta_codigo_ok())
            continue;
        seteo_estado(delDs.id_ds, 4, ref);
        filas << fila(ref, QStringLiteral("Con Errores"), 1);
    }
    tx.commit();
    lista << filas;
}

// Applies the answers about associations: a record finds its DS by number and year, then one
// association by DS line, conoc and conoc line. The DS is loaded, changed and saved again for each
// record, so a later record of the same DS starts from what the earlier one stored. As in
// proceso_archivo, all records share one transaction and lista is filled after the commit.
void ds_cabezal::proceso_archivo_aso_dst(const QString &dir_archivo, QList<ListRow> &lista)
{
    const QList<XmlElement> registros = leoRegistros(dir_archivo);
    QList<ListRow> filas;
    common::JoinableTransaction tx(m_db);
    for (const XmlElement &r : registros) {
        const int conoc = entero(r, u"YCGSECCON");
        const int lineaConoc = entero(r, u"YCGNROLIN");
        const int anoDs = entero(r, u"YCGRESDOAN");
        const int nroDs = entero(r, u"YCGRESDONR");
        const int lineaDs = entero(r, u"YCGRESDOSE");
        const int codigo = entero(r, u"YCGCODERR");
        const QString descripcion = texto(r, u"YCGDSCERR").value_or(QString());
        const QString error = texto(r, u"YCGERROR").value_or(QString());

        // Number 0 is that of every DS not numbered: it names none.
        const int id = nroDs > 0 ? doy_codigo_ds_por_nro_ano(nroDs, anoDs) : 0;
        if (id == 0 || !Cargo(id)) {
            filas << fila(QStringLiteral("DS %1/%2").arg(nroDs).arg(anoDs), sinDs, 1);
            continue;
        }
        // For a numero "X7" and a ds of 523 the caption is "X7 - (523)"; a DS without number shows
        // "X7" alone.
        const QString caption = ds != 0 ? numero + QStringLiteral(" - (") + QString::number(ds) + QLatin1Char(')')
                                        : numero;
        const QString asoc =
            QStringLiteral("Asoc Linea Dst: %1 Conoc: %2 Lin: %3").arg(lineaDs).arg(conoc).arg(lineaConoc);
        ds_asociacion_dst *a = asociaciones_dst.getAsoPorConocLinea(lineaDs, conoc, lineaConoc);
        if (!a) {
            filas << fila(caption, asoc + QStringLiteral(" - No coincide con ninguna asociacion"), 1);
            continue;
        }
        // Code 1450 is acceptance, and tipo_reg tells which operation was waiting for it. "A" and
        // "M" end in state 2 with numerado set, "B" ends in state 0 with it unset. Clearing
        // tipo_reg closes the operation, so a repeat of the answer matches neither case and leaves
        // the association as it is.
        if (codigo == 1450) {
            QString resultado;
            if (a->tipo_reg == QLatin1String("A") || a->tipo_reg == QLatin1String("M")) {
                // The words depend on tipo_reg, so they are chosen before it is cleared below.
                resultado = asoc + (a->tipo_reg == QLatin1String("A") ? QStringLiteral(" Alta OK")
                                                                      : QStringLiteral(" Modificacion OK"));
                a->estado = 2;
                a->numerado = true;
                a->tipo_reg.clear();
            } else if (a->tipo_reg == QLatin1String("B")) {
                resultado = asoc + QStringLiteral(" Baja OK");
                a->estado = 0;
                a->numerado = false;
                a->tipo_reg.clear();
            }
            filas << fila(caption, resultado, 0);
        } else if (error == QLatin1String("S")) {
            // Another code counts as a rejection only when YCGERROR is "S"; otherwise the
            // association stays unchanged and no row is added.
            a->estado = 4;
            a->tipo_reg.clear();
            filas << fila(caption, asoc + QStringLiteral(" - ") + descripcion, 1);
        }
        Salvo();
    }
    tx.commit();
    lista << filas;
}

// Reads the columns straight from ds000001 without loading the DS, so the fields of this object
// are not replaced. When there is no such row it returns false and leaves the output arguments
// untouched, so callers give them starting values.
bool ds_cabezal::doy_carpeta_estado(int id, QString &numero_ds, int &estado_ds, QString &tipo_reg, int &nro_dna)
{
    setStatement(Cons, {" select numero, estado, tporgc, ds from ds000001 where id=:id"});
    Cons.ParamByName(QStringLiteral("id"), id);
    Cons.Open();
    const bool hay = !Cons.Eof();
    if (hay) {
        numero_ds = Cons.FieldByName(QStringLiteral("numero")).AsString();
        estado_ds = Cons.FieldByName(QStringLiteral("estado")).AsInteger();
        tipo_reg = Cons.FieldByName(QStringLiteral("tporgc")).AsString();
        nro_dna = Cons.FieldByName(QStringLiteral("ds")).AsInteger();
    }
    Cons.Close();
    return hay;
}

// Blanks the "A" mark in the stored rows of this DS; rows marked "M" or "B" keep theirs. A DS
// without a customs number is skipped, since its rows are still additions. The lists in memory are
// not touched.
void ds_cabezal::limpiarTipoRegs()
{
    if (ds <= 0)
        return;
    common::JoinableTransaction tx(m_db);
    // The column is paired with its table because ds000002 spells it without the underscore.
    for (const auto &[tabla, columna] : {std::pair{"ds000002", "tiporeg"}, std::pair{"ds000004", "tipo_reg"},
                                         std::pair{"ds000005", "tipo_reg"}, std::pair{"ds000006", "tipo_reg"},
                                         std::pair{"ds000007", "tipo_reg"}}) {
        const QString c = QLatin1String(columna);
        setStatement(Cons, {QStringLiteral("update %1 set %2 = :vacio").arg(QLatin1String(tabla), c),
                            QStringLiteral("where id = :id"), QStringLiteral("and %1 = :alta").arg(c)});
        Cons.ParamByName(QStringLiteral("vacio"), QString());
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ParamByName(QStringLiteral("alta"), QStringLiteral("A"));
        Cons.ExecSQL();
    }
    tx.commit();
}

// Acts on every DS in the table, not just the loaded one: states 0 and 4 become -1 and other
// states stay.
void ds_cabezal::limpioListaDeEnvios()
{
    detail::execStatement(Cons, {"update ds000001 set estado = -1 ", "where estado = 0 or estado = 4"});
}

} // namespace norva::model
