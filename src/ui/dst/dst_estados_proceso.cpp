/*
 * Asks a data service about a list of DSTs, one after another, and moves those it reports closed
 * to state 7. For each id the DS is loaded into the one working copy, its year and number make the
 * address, the answer is parsed for the closing mark, and a closed DS is loaded again, changed and
 * saved. Each DST asked leaves a row in the result, from which the user's text is put together. An
 * unreadable answer affects just its own DST, while a failed request or save ends the run.
 */
#include "dst_estados_proceso.h"

#include <common/settings.h>
#include <common/text_routines.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_element.h>
#include <model/ds_cabezal.h>
#include <ui/guardo.h>

#include <QUrl>

namespace norva::ui::dst {

namespace {

// A DST closed at customs; the DS browser lists it under "DST CUMPLIDAS".
constexpr int estadoCumplida = 7;

// A & or = inside the value becomes %26 or %3D and so stays part of the value. The encoded text is
// pure ASCII, so reading it back as Latin-1 loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString urlEstadoDst(const QString &base, const QString &ano_ds, const QString &num_ds)
{
    return common::TrimControls(base + QStringLiteral("/ws/wsnorva.exe?ano_ds=") + encoded(ano_ds)
                                + QStringLiteral("&num_ds=") + encoded(num_ds));
}

bool dstCerrada(const QByteArray &respuesta)
{
    const common::XmlElement raiz = common::parseXmlElement(respuesta, QStringLiteral("estado de la DST"));
    if (raiz.children.isEmpty())
        return false;
    // Looks under the root's first child alone; a ROW_CABEZAL under a later child does not count.
    // The emptiness test above must stay ahead of first(), which needs a non-empty list.
    const common::XmlElement *cabezal = raiz.children.first().child(u"ROW_CABEZAL");
    if (!cabezal)
        return false;
    const common::XmlElement *estado = cabezal->child(u"ESTADO_CABEZAL");
    return estado && estado->text == QLatin1String("ARC");
}

QString ActualizacionDst::mensaje() const
{
    QStringList lineas;
    // Rows of type Fallo are passed over: their detail is the same text as fallo, which is added
    // last, and taking both would tell the user twice.
    for (const ResultadoDst &f : resultados)
        if (f.tipo == ResultadoDst::ErrorXml)
            lineas << f.detalle;
    if (!fallo.isEmpty())
        lineas << fallo;
    return lineas.join(u'\n');
}

ActualizacionDst actualizoEstadosDst(model::ds_cabezal &ds, const QStringList &ids,
                                       const std::function<void(int)> &progreso,
                                       const std::function<void(const DstActualizada &)> &actualizada,
                                       const PedidoDst &pedido)
{
    ActualizacionDst resultado;
    const QString base = common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"));
    for (qsizetype j = 0; j < ids.size(); ++j) {
        ResultadoDst fila;
        fila.id = ids.at(j).toInt();
        if (!ds.Cargo(fila.id)) {
            fila.tipo = ResultadoDst::NoCargada;
        } else {
            const PedidoServicio respuesta =
                pedido(urlEstadoDst(base, QString::number(ds.AnoEnv), QString::number(ds.ds)));
            if (!respuesta.fallo.isEmpty()) {
                // The row is appended before returning, so procesadas() also counts the DST that
                // stopped the run; progreso is not called for it.
                fila.tipo = ResultadoDst::Fallo;
                fila.detalle = respuesta.fallo;
                resultado.resultados.append(fila);
                resultado.fallo = respuesta.fallo;
                return resultado;
            }
            bool cerrada = false;
            try {
                cerrada = dstCerrada(respuesta.cuerpo);
            } catch (const common::XmlError &e) {
                // cerrada is still false after a parse error, so neither branch below runs and the
                // loop goes on with the next id.
                fila.tipo = ResultadoDst::ErrorXml;
                fila.detalle = QStringLiteral("Respuesta ilegible del servicio para la DST %1 (%2): %3")
                                   .arg(ds.numero, QString::number(ds.ds), QString::fromUtf8(e.what()));
            }
            // Loaded again right before the whole DS is written back: the
            // request may have waited long, and what was stored meanwhile stays.
            if (cerrada && !ds.Cargo(fila.id)) {
                fila.tipo = ResultadoDst::NoCargada;
            } else if (cerrada) {
                ds.estado = estadoCumplida;
                // A DS another workstation holds stops the run as a failed
                // request does: it is run again once the other is done.
                QString palabras;
                if (!guardo([&] { ds.Salvo(); }, &palabras)) {
                    fila.tipo = ResultadoDst::Fallo;
                    fila.detalle = palabras;
                    resultado.resultados.append(fila);
                    resultado.fallo = palabras;
                    return resultado;
                }
                fila.tipo = ResultadoDst::Actualizada;
                // Copied out now, because the Cargo of the next id reuses ds.
                const DstActualizada hecha{fila.id, ds.numero, ds.ds, ds.ManDes};
                resultado.actualizadas.append(hecha);
                if (actualizada)
                    actualizada(hecha);
            }
        }
        resultado.resultados.append(fila);
        // Multiplied before dividing, so three ids report 33, 66 and 100; dividing first would
        // give 0 until the last one.
        if (progreso)
            progreso(int((j + 1) * 100 / ids.size()));
    }
    return resultado;
}

} // namespace norva::ui::dst
