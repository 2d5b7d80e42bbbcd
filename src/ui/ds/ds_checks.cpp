/*
 * Decides, from plain values, what a DS header shows, whether it may be accepted and how it is
 * written back. contenidoDe takes a snapshot of the lines, containers and stock warehouses;
 * controloEncabezado runs the checks on that and on EncabezadoForm, ending with verificacion;
 * copioEncabezado then copies the form into the DS. A check answers with a Rechazo, or nullopt
 * when it finds nothing wrong. The copy tests little itself, so it belongs after the checks have
 * passed.
 */
#include "ds_checks.h"

#include <common/text_routines.h>
#include <model/ds_cabezal.h>
#include <model/tablas.h>

#include <QRegularExpression>

namespace norva::ui::ds {

namespace {

bool esUno(const QString &codigo, std::initializer_list<const char *> codigos)
{
    for (const char *c : codigos) {
        if (codigo == QLatin1String(c))
            return true;
    }
    return false;
}

// Days from day zero, the value the numbering date is compared by.
qint64 valorDeFecha(const QDate &fecha)
{
    // An invalid date counts as 0, so a DS without a numbering date falls below the limits that
    // copioEncabezado tests.
    return fecha.isValid() ? model::ds_cabezal::dia_cero().daysTo(fecha) : 0;
}

// The manifest date as stored: "yyyymmdd" of the typed date, one blank when
// the panel is hidden or holds no date.
QString fechaManDes(const EncabezadoForm &f)
{
    if (!f.manifVisible)
        return QStringLiteral(" ");
    const std::optional<QDate> fecha = fechaDeMascara(f.fechaManif);
    return fecha ? fecha->toString(QStringLiteral("yyyyMMdd")) : QStringLiteral(" ");
}

} // namespace

PanelesTipo panelesPorTipo(const QString &codigo)
{
    PanelesTipo p;
    // The steps of the type change in order: a later step may undo an earlier one.
    p.empresa_destino = false;
    p.via_transporte = false;

    // Trace for V: this block sets manif and sugiereFecha, the next adds matriculas and leaves
    // depo hidden, and the V block shows depo and empresa_destino and hides manif. sugiereFecha
    // stays set, as no later step resets it.
    if (!esUno(codigo, {"D", "E"})) {
        p.depo = false;
        p.manif = true;
        p.sugiereFecha = true;
        if (codigo == QLatin1String("Z")) {
            p.aduanaCatorce = true;
        } else if (codigo == QLatin1String("S")) {
            p.manif = false;
            p.via_transporte = true;
            p.depo = true;
            p.relleno = RellenoDepositos::Aduana;
        } else if (codigo == QLatin1String("G")) {
            p.depo = true;
        }
    } else {
        p.depo = true;
        p.relleno = codigo == QLatin1String("D") ? RellenoDepositos::Aduana : RellenoDepositos::AduanaDos;
        p.manif = false;
        p.limpiaFecha = true;
    }

    if (esUno(codigo, {"A", "V", "E"})) {
        p.matriculas = true;
        if (codigo == QLatin1String("V")) {
            p.depo = false;
        } else {
            p.depo = true;
            // Both A and E come here: A arrives with manif shown by the first block and loses it.
            p.manif = false;
        }
    } else {
        p.matriculas = false;
    }

    if (codigo == QLatin1String("V")) {
        p.depo = true;
        p.empresa_destino = true;
        p.manif = false;
    }

    // R arrives with manif already shown and depo hidden, so depo is what this step changes.
    if (codigo == QLatin1String("R")) {
        p.depo = true;
        p.manif = true;
    }
    return p;
}

bool aceptarHabilitado(int estado, const QString &tipoCodigo, bool restaura)
{
    // restaura lifts the refusal of state 5 only; state 3 depends on the type alone, so a DS in
    // state 3 is refused for A and accepted for G whatever restaura says.
    if (estado == 5 && !restaura)
        return false;
    if (estado == 3 && !esUno(tipoCodigo, {"G", "Z", "R"}))
        return false;
    return true;
}

std::optional<QDate> fechaDeMascara(const QString &texto)
{
    // Every position of the mask filled with a digit: a blank left in it is no date.
    static const QRegularExpression forma(QStringLiteral("^[0-9]{2}/[0-9]{2}/[0-9]{4}$"));
    if (!forma.match(texto).hasMatch())
        return std::nullopt;
    // The shape alone is not enough: 31/02/2024 matches the pattern and is refused by isValid
    // below.
    const QDate fecha(texto.mid(6, 4).toInt(), texto.mid(3, 2).toInt(), texto.left(2).toInt());
    if (!fecha.isValid())
        return std::nullopt;
    return fecha;
}

QString mascaraDeYyyymmdd(const QString &yyyymmdd)
{
    // Cut by position without any check: 20240315 gives 15/03/2024.
    return yyyymmdd.mid(6, 2) + QLatin1Char('/') + yyyymmdd.mid(4, 2) + QLatin1Char('/') + yyyymmdd.left(4);
}

ContenidoDs contenidoDe(const model::ds_cabezal &ds)
{
    ContenidoDs c;
    c.id = ds.Id;
    c.lineas = ds.lineas.Count();
    for (int i = 0; i < ds.contenedores.Count(); ++i) {
        const model::ds_contenedor *k = ds.contenedores.GetItem(i);
        c.contenedores.append(ContenedorForm{k->Numero, k->Tamano});
    }
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const model::ds_asociaciones &asociaciones = ds.lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j) {
            const model::ds_asociacion *a = asociaciones.getitem(j);
            // Type 1 is the stock movement, the one kind whose warehouse verificacion compares
            // with the destination.
            if (a->tipo != 1)
                continue;
            // A code that is not a number names no warehouse and can match none.
            bool ok = false;
            const int codigo = common::TrimControls(a->cod_depo).toInt(&ok);
            if (ok)
                c.depositosStock.append(codigo);
        }
    }
    return c;
}

std::optional<Rechazo> controloEncabezado(const EncabezadoForm &f, const ContenidoDs &contenido,
                                           const std::function<bool(const QString &)> &existeNumero)
{
    // The order decides which message the user sees, since the first failure returns. The form is
    // only read, so a refusal here leaves the DS as it was.
    if (f.numero.isEmpty())
        return rechazo(QStringLiteral("Debe indicar Numero Interno de la DS"), QStringLiteral("numero"));
    // An empty existeNumero skips this check; calling an empty std::function would throw.
    if (existeNumero && existeNumero(f.numero))
        return rechazo(QStringLiteral("Numero Interno de DS ya existe"), QStringLiteral("numero"));
    if (f.declarante.isEmpty())
        return rechazo(QStringLiteral("Debe indicar el Declarante"), QStringLiteral("declarante"));
    // A longer name would be cut or refused by the database on save.
    constexpr int anchoDeclarante = model::tablas::ancho(model::tablas::ds000001, "NombreDcl");
    if (f.declarante.size() > anchoDeclarante)
        return rechazo(QStringLiteral("El nombre del Declarante no puede tener mas de %1 caracteres").arg(anchoDeclarante),
                       QStringLiteral("declarante"));
    if (f.tipo.isEmpty())
        return rechazo(QStringLiteral("Debe indicar el Tipo de Operacion"), QStringLiteral("tipo"));
    if (!f.aduanaElegida)
        return rechazo(QStringLiteral("Debe indicar la aduana"), QStringLiteral("aduanas"));
    if (!f.transportistaElegido)
        return rechazo(QStringLiteral("Debe indicar el responsable del traslado de la mercadería."),
                       QStringLiteral("transportistas"));
    // A hidden panel is not checked, so what was left in its controls cannot block the user.
    if (f.manifVisible) {
        if (f.manifiesto.isEmpty())
            return rechazo(QStringLiteral("Debe indicar el Manifiesto de Salida."), QStringLiteral("manifiesto"));
        const std::optional<QDate> fecha = fechaDeMascara(f.fechaManif);
        if (!fecha)
            return rechazo(QStringLiteral("Error en la Fecha de Manifiesto de Salida."), QStringLiteral("fecha_manif"));
        // The limit itself passes: 01/01/2000 is accepted, 31/12/1999 is refused.
        if (*fecha < QDate(2000, 1, 1))
            return rechazo(QStringLiteral("Fecha de Manifiesto de Salida invalida"), QStringLiteral("fecha_manif"));
    }
    if (f.depoVisible && !f.depositoElegido)
        return rechazo(QStringLiteral("Debe indicar el Depósito Destino."), QStringLiteral("depositos"));
    // No control is named, as the missing line belongs to none of the header fields.
    if (contenido.lineas == 0)
        return rechazo(QStringLiteral("La DS debe tener por lo menos una linea"), QString());
    if (f.tipoCodigo == QLatin1String("A")) {
        const QString tractor = common::TrimControls(f.mtractor);
        if (tractor.isEmpty())
            return rechazo(QStringLiteral("Si el tipo de DS es D.S.T. ANEXO, debe especificar la matricula del tractor"),
                           QStringLiteral("mtractor"));
        if (!common::IsUpperAlphanumeric(tractor))
            return rechazo(QStringLiteral("El formato de la matricula del tractor no es correcto."),
                           QStringLiteral("mtractor"));
    }
    // Unlike the checks above, this one goes through all containers and returns one message for
    // each without a type, so they can be corrected in one go.
    Rechazo sinTipo;
    for (const ContenedorForm &k : contenido.contenedores) {
        if (common::TrimControls(k.tamano).isEmpty())
            sinTipo.mensajes << QStringLiteral("Contenedor ") + k.numero + QStringLiteral(" no tiene definido el tipo");
    }
    if (!sinTipo.mensajes.isEmpty())
        return sinTipo;
    return verificacion(f, contenido);
}

std::optional<Rechazo> verificacion(const EncabezadoForm &f, const ContenidoDs &contenido)
{
    if (!f.depoVisible || !f.depositoElegido)
        return std::nullopt;
    Rechazo r{{}, QStringLiteral("depositos")};
    // The loop goes on after a match: stock codes 3, 7 and 3 with destination 3 give the message
    // twice, once per association.
    for (int codigo : contenido.depositosStock) {
        if (codigo == f.depositoCodigo)
            r.mensajes << QStringLiteral("Deposito destino no puede coincidir con el de los Mov. de Stock");
    }
    if (r.mensajes.isEmpty())
        return std::nullopt;
    return r;
}

std::optional<Rechazo> copioEncabezado(const EncabezadoForm &f, model::ds_cabezal &ds)
{
    ds.numero = f.numero;
    ds.NombreDcl = f.declarante;
    ds.Cliente = f.cliente;
    ds.CodAdu = f.aduanaCodigo;
    ds.TpoTmt = f.tipoCodigo;
    ds.Transportista = f.transportista;
    ds.tipomodificacion = f.tipomodificacionCodigo;

    const QString blanco = QStringLiteral(" ");
    if (f.depoVisible) {
        ds.DepDest = QString::number(f.depositoCodigo);
        const QString &modif = f.tipomodificacionCodigo;
        // The manifest is kept with no modification code, M or E; another code blanks both
        // manifest fields.
        if (!modif.isEmpty() && modif != QLatin1String("M") && modif != QLatin1String("E")) {
            ds.ManDes = blanco;
            ds.FechaManDes = blanco;
        } else {
            ds.ManDes = f.manifiesto;
            ds.FechaManDes = fechaManDes(f);
        }
    } else {
        // The "E" type's default warehouse.
        ds.DepDest = f.tipoCodigo == QLatin1String("E") ? QStringLiteral("3000") : blanco;
        ds.ManDes = f.manifiesto;
        ds.FechaManDes = fechaManDes(f);
    }

    const qint64 numerado = valorDeFecha(ds.numerado);
    // A DS with Id 0 is registered as A whatever its date. Otherwise the days decide: no numbering
    // date counts 0 and gives A, 400 days give M.
    if (ds.Id == 0)
        ds.TpoRgC = QStringLiteral("A");
    else
        ds.TpoRgC = numerado >= 10 ? QStringLiteral("M") : QStringLiteral("A");

    if (f.tipoCodigo == QLatin1String("G")) {
        if (common::TrimControls(f.manifiesto).isEmpty())
            return rechazo(QStringLiteral("Debe indicar el Manifiesto de Salida."), QStringLiteral("manifiesto"));
        // Written again because for G the warehouse branch above may have blanked both fields by
        // modification code.
        ds.ManDes = f.manifiesto;
        ds.FechaManDes = fechaManDes(f);
    }

    // The earlier state is replaced whatever it was. A DS with no numbering date has 0 days and
    // gets 0; one with 400 days gets 1, modified after numbering.
    ds.estado = numerado > 10 ? 1 : 0;

    ds.MatTractor = f.mtractor;
    ds.MatSemi = f.msemi;
    ds.MatZorra = f.mzorra;
    ds.empresa_destinataria = f.empresaDestino;
    ds.viaTransporte = f.viaTransporteCodigo;
    ds.tipomodificacion = f.tipomodificacionCodigo;
    ds.idtransaccion = common::TrimControls(f.idTransaccion);
    return std::nullopt;
}

} // namespace norva::ui::ds
