/*
 * Answers questions about values already read from the dialogs: each check gives a Rechazo, or
 * nothing when the input may go on, and the row builders only read the DS. The container checks
 * rest on one fixed text layout, which numeroContenedorVacio spells out and the others cut by
 * position. Anything that needs the user or a lookup comes in as a callback, so the order of the
 * checks also decides whether the user is asked at all.
 */
#include "item_checks.h"

#include <common/customs_rules.h>
#include <common/number_format.h>
#include <common/text_routines.h>
#include <model/catalogs/tamano_cont.h>
#include <model/ds_cabezal.h>

namespace norva::ui::ds {

namespace {

constexpr int anchoNumeroLista = 15;

// Pads on the left, so "12" gets 13 blanks; text longer than the width comes back uncut.
QString derecha(const QString &texto)
{
    return texto.rightJustified(anchoNumeroLista, QLatin1Char(' '));
}

} // namespace

QString numeroContenedorVacio()
{
    // Thirteen characters: owner places 0 to 3, "-" at 4, serial 5 to 10, "-" at 11, check digit
    // at 12. The mid() calls below count on these positions, and controloContenedor compares the
    // whole text, so the mask and this literal must stay equal.
    return QStringLiteral("    -      - ");
}

bool numeroCompleto(const QString &numero)
{
    // Owner code and category, then the serial; the check digit may stay blank.
    const QString lugares = numero.mid(0, 4) + numero.mid(5, 6);
    // "ABCU-123456- " gives "ABCU123456" and passes. A text cut short yields fewer than ten
    // characters and fails on size even without a blank.
    return lugares.size() == 10 && !lugares.contains(QLatin1Char(' '));
}

std::optional<QString> avisoDigitoControl(const QString &numero)
{
    const int calculado = common::ContainerCheckDigit(numero.mid(0, 4), numero.mid(5, 6));
    const int ingresado = common::BlanksToZeros(numero.mid(12, 1)).toInt();
    if (ingresado == calculado)
        return std::nullopt;
    return QStringLiteral("Atencion: Digito control no verifica!! Continua? ")
           + QStringLiteral("Digito Ingresado: ") + QString::number(ingresado)
           + QStringLiteral(" - Digito Calculado: ") + QString::number(calculado);
}

std::optional<Rechazo> controloContenedor(const ContenedorOk &f,
                                               const std::function<bool(const QString &)> &confirma,
                                               const std::function<bool(const QString &)> &existe)
{
    if (f.numero == numeroContenedorVacio())
        return rechazo(QStringLiteral("Debe definir Numero de Contenedor"), QStringLiteral("edtnumero"));
    if (f.nuevo) {
        if (!numeroCompleto(f.numero))
            return rechazo(QStringLiteral("Numero de Contenedor incompleto"), QStringLiteral("edtnumero"));
        // confirma is called only on a mismatch. A "no" refuses with the first member empty and
        // just the control name, since the user has already seen the question.
        if (const std::optional<QString> aviso = avisoDigitoControl(f.numero); aviso && !confirma(*aviso))
            return Rechazo{{}, QStringLiteral("edtnumero")};
    }
    if (!f.tamanoElegido)
        return rechazo(QStringLiteral("Debe definir Tamaño del Contenedor"), QStringLiteral("tamano"));
    // Comes last, so existe is asked only once number and size have passed; this refusal names no
    // control.
    if (f.nuevo && existe(f.numero)) {
        return rechazo(QStringLiteral("Ese contenedor ya existe en el DS. Ingreselo con la opcion \"Agregar\""));
    }
    return std::nullopt;
}

std::optional<Rechazo> controloPais(bool elegido)
{
    return exijo(elegido, QStringLiteral("Debe seleccionar Pais"), QStringLiteral("paises"));
}

std::optional<Rechazo> controloContenedorElegido(bool elegido)
{
    return exijo(elegido, QStringLiteral("Debe seleccionar el contenedor"), QStringLiteral("lista_cont"));
}

std::optional<Rechazo> controloDocumento(int linea, bool tipoElegido)
{
    if (linea < 0)
        return rechazo(QStringLiteral("Debe seleccionar Linea MS"), QStringLiteral("lineas"));
    if (!tipoElegido)
        return rechazo(QStringLiteral("Debe seleccionar tipo de documento"), QStringLiteral("tipo"));
    return std::nullopt;
}

QStringList lineasDocumento(int cantidadLineas)
{
    QStringList textos;
    // The upper bound is included: 2 gives "000", "001", "002", which makes each position equal to
    // its line number.
    for (int i = 0; i <= cantidadLineas; ++i)
        textos << QString::number(i).rightJustified(3, QLatin1Char('0'));
    return textos;
}

QList<common::ListRow> filasContenedorEnLineas(const model::ds_cabezal &ds, const QString &num)
{
    QList<common::ListRow> filas;
    if (!ds.contenedores.doy_item(num))
        return filas;
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const model::ds_linea *linea = ds.lineas.GetItem(i);
        for (int j = 0; j < linea->asociaciones.Count(); ++j) {
            const model::ds_asociacion *a = linea->asociaciones.getitem(j);
            common::ListRow fila;
            fila.caption = QString::number(i + 1);
            // A type other than 0 or 1 still adds two empty cells, so packages and weight stay in
            // their columns.
            if (a->tipo == 0)
                fila.subItems << QStringLiteral("MANIFIESTO") << a->numero_manif;
            else if (a->tipo == 1)
                fila.subItems << QStringLiteral("MOV. STOCK") << derecha(common::formatAmount(a->nro_stock, 0));
            else
                fila.subItems << QString() << QString();
            fila.subItems << derecha(common::formatAmount(a->cant_bultos, 3))
                          << derecha(common::formatAmount(a->bruto, 3));
            fila.imageIndex = a->get_contenedor(num) ? 0 : 1;
            filas << fila;
        }
    }
    return filas;
}

QList<common::ListRow> filasContenedores(const model::ds_cabezal &ds, const model::tamano_cont &tamanos)
{
    QList<common::ListRow> filas;
    for (int i = 0; i < ds.contenedores.Count(); ++i) {
        const model::ds_contenedor *c = ds.contenedores.GetItem(i);
        common::ListRow fila;
        fila.caption = c->Numero;
        fila.subItems << tamanos.doy_nombre(c->Tamano);
        // Both seal cells are filled in for every container: with one seal the second is empty,
        // and a third seal is not shown.
        for (int j = 0; j < 2; ++j)
            fila.subItems << (j < c->precintos.Count() ? c->precintos.getitem(j)->precinto : QString());
        filas << fila;
    }
    return filas;
}

} // namespace norva::ui::ds
