/*
 * Moves data between the text forms of the line and association dialogs and the DS model. The
 * acepto functions parse and check a form first and write to the model only when nothing was
 * refused; manifDe and stockDe go the other way. The container functions keep two things in step:
 * the DS's own container list and the links by which associations refer to a container by number.
 * CopiaLinea and CopiaContenedores hold values taken before editing and rebuild the model from
 * them, which replaces the association, container and link objects.
 */
#include "linea_checks.h"

#include <common/leading_number.h>
#include <common/number_format.h>
#include <common/text_routines.h>
#include <model/ds_cabezal.h>

#include <algorithm>

namespace norva::ui::ds {

namespace {

// Shared by fechaMascara and mascaraDeArribo, so a date shown by one can be read back by the
// other.
const QString formatoFecha = QStringLiteral("dd/MM/yyyy");

bool enBlanco(const QString &texto)
{
    return common::TrimControls(texto).isEmpty();
}

// The collections hand out their items from a const DS too.
template<typename Accion>
void cadaAsociacion(const model::ds_cabezal &ds, Accion accion)
{
    // accion receives the stored association, not a copy, so what it changes is changed in the DS.
    // It may alter an association's links, but must not add or remove lines or associations while
    // the walk runs.
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const model::ds_asociaciones &asociaciones = ds.lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j)
            accion(*asociaciones.getitem(j));
    }
}

std::vector<model::ds_contenedor_asoc> copioVinculos(const model::ds_contenedores_asoc &vinculos)
{
    // Copies by value, so the result stays usable after the source list is cleared.
    std::vector<model::ds_contenedor_asoc> copia;
    for (int k = 0; k < vinculos.Count(); ++k)
        copia.push_back(*vinculos.getitem(k));
    return copia;
}

} // namespace

double numeroDe(const QString &texto)
{
    return common::plainLeadingNumber(texto);
}

QString numeroAncho(double valor, int decimales)
{
    // Text already longer than 15 characters is not cut.
    return numeroCorto(valor, decimales).rightJustified(15, QLatin1Char(' '));
}

QString numeroCorto(double valor, int decimales)
{
    return common::formatAmount(valor, decimales);
}

bool editaBultosYPeso(const QString &tipoOperacion)
{
    return tipoOperacion == QLatin1String("Z") || tipoOperacion == QLatin1String("G")
           || tipoOperacion == QLatin1String("S");
}

QString textoAccion(const QString &tipo_reg)
{
    if (tipo_reg == QLatin1String("A"))
        return QStringLiteral("Alta");
    if (tipo_reg == QLatin1String("M"))
        return QStringLiteral("Modificación");
    // Every other mark ends here, "B" included.
    return QStringLiteral("Sin Operación");
}

QList<FilaAsociacion> filasAsociaciones(const model::ds_linea &linea)
{
    QList<FilaAsociacion> filas;
    // Each association yields a row, even one whose type is neither 0 nor 1 and whose type and
    // number cells stay empty, so a row's index is also the association's position.
    for (int j = 0; j < linea.asociaciones.Count(); ++j) {
        const model::ds_asociacion &a = *linea.asociaciones.getitem(j);
        FilaAsociacion fila;
        if (a.tipo == 0) {
            fila.tipo = QStringLiteral("MANIFIESTO");
            fila.numero = a.numero_manif;
        } else if (a.tipo == 1) {
            fila.tipo = QStringLiteral("MOV. STOCK");
            fila.numero = numeroAncho(a.nro_stock, 0);
        }
        fila.accion = textoAccion(a.tipo_reg);
        filas.append(fila);
    }
    return filas;
}

Sumas sumasAsociaciones(const model::ds_linea &linea)
{
    Sumas s;
    for (int j = 0; j < linea.asociaciones.Count(); ++j) {
        s.bultos += linea.asociaciones.getitem(j)->cant_bultos;
        s.bruto += linea.asociaciones.getitem(j)->bruto;
    }
    return s;
}

std::optional<Rechazo> aceptoLinea(const LineaForm &f, bool llevaAsociacion, bool alta,
                                     const CatalogosLinea &catalogos, model::ds_linea &linea)
{
    // Every check runs before anything is written, so a refusal leaves the
    // line as it was.
    const double bultos = numeroDe(f.bultos);
    // Text without a number is refused here as well, because numeroDe reads it as 0.
    if (bultos <= 0)
        return rechazo(QStringLiteral("Cantidad de Bultos incorrecta"));
    const double bruto = numeroDe(f.bruto);
    if (bruto <= 0)
        return rechazo(QStringLiteral("Peso bruto incorrecto"));
    // The code is tested, not the name shown: a name for which the catalog gives a blank code is
    // refused like an empty one.
    const QString tipoBulto = catalogos.codigoBulto(f.tipoBulto);
    if (enBlanco(tipoBulto))
        return rechazo(QStringLiteral("Debe declarar tipo de bulto"), QStringLiteral("tipo_bulto"));
    if (enBlanco(f.marcas))
        return rechazo(QStringLiteral("Debe declarar las marcas y numeros"), QStringLiteral("marcas"));
    if (enBlanco(f.descripcion))
        return rechazo(QStringLiteral("Debe declarar descripcion de mercaderia"), QStringLiteral("descripcion"));
    if (llevaAsociacion && f.asociaciones == 0)
        return rechazo(QStringLiteral("Debe declarar Asociaciones de cargas a afectar"), QStringLiteral("descripcion"));

    linea.CntBul = bultos;
    linea.PesBru = bruto;
    linea.TpoBul = tipoBulto;
    if (const std::optional<ConsignatarioHallado> c = catalogos.consignatario(f.consignatario)) {
        linea.DTDCons = c->tipoDoc;
        linea.NDCons = c->nroDoc;
        linea.NbCons = c->nombre;
    } else {
        linea.NbCons = f.consignatario;
    }
    linea.Marcas = f.marcas;
    linea.Descripcion = f.descripcion;
    linea.PuerEmb = catalogos.codigoLugar(f.embarque);
    linea.PuerDestino = catalogos.codigoLugar(f.destino);
    linea.PuerDescarga = catalogos.codigoLugar(f.descarga);
    linea.PaisDestino = catalogos.codigoPais(f.pais);
    // Keeps the first ten characters; a text of twelve loses its last two.
    linea.ncm = f.ncm.left(10);
    linea.valor = numeroDe(f.valor);
    linea.moneda = catalogos.codigoMoneda(f.moneda);
    linea.TipoReg = alta ? QStringLiteral("A") : QStringLiteral("M");
    return std::nullopt;
}

std::optional<QDate> fechaMascara(const QString &texto)
{
    // Layout and calendar must both hold: "31/02/2024" fits the mask but gives nothing.
    const QDate d = QDate::fromString(texto, formatoFecha);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString mascaraDeArribo(const QString &arribo)
{
    const QDate d = common::YyyymmddToDate(arribo);
    return d.isValid() ? d.toString(formatoFecha) : QString();
}

namespace {

// The packages and gross weight of an association: both above 0.
std::optional<Rechazo> controloCarga(double bultos, double bruto)
{
    if (bultos <= 0)
        return rechazo(QStringLiteral("Cantidad de Bultos incorrecta"), QStringLiteral("bultos"));
    if (bruto <= 0)
        return rechazo(QStringLiteral("Peso Bruto incorrecto"), QStringLiteral("bruto"));
    return std::nullopt;
}

} // namespace

std::optional<Rechazo> aceptoManif(const ManifForm &f, model::ds_asociacion &item)
{
    if (f.tipoManif < 0)
        return rechazo(QStringLiteral("Debe seleccionar tipo de Manifiesto"), QStringLiteral("tipo_manif"));
    if (f.nroManif.isEmpty())
        return rechazo(QStringLiteral("Debe indicar numero de Manifiesto"), QStringLiteral("nro_manif"));
    const std::optional<QDate> fecha = fechaMascara(f.fecha);
    if (!fecha)
        return rechazo(QStringLiteral("Fecha de Manifiesto invalida"), QStringLiteral("fecha"));
    if (f.nroConoc.isEmpty())
        return rechazo(QStringLiteral("Debe indicar numero de Conocimiento"), QStringLiteral("nro_conoc"));
    const int linea = int(numeroDe(f.linea));
    if (linea == 0)
        return rechazo(QStringLiteral("Debe indicar numero de Linea"), QStringLiteral("linea"));
    const double bultos = numeroDe(f.bultos);
    const double bruto = numeroDe(f.bruto);
    if (std::optional<Rechazo> r = controloCarga(bultos, bruto))
        return r;

    // No statement above touches item, so a refused form leaves the association as it was.
    item.tipo_transporte = f.tipoTransporte;
    // The list position itself is stored, and manifDe hands it back as the position, so reordering
    // the kinds in the dialog would change the meaning of stored associations.
    item.tipo_manifiesto = f.tipoManif;
    item.numero_manif = f.nroManif;
    item.cod_recinto = QString::number(f.recinto);
    // "01/02/2024" is stored as "20240201"; mascaraDeArribo turns it back for display.
    item.arribo = fecha->toString(QStringLiteral("yyyyMMdd"));
    item.numero_conoc = f.nroConoc;
    item.numero_linea = linea;
    // The stock fields get neutral values, a single blank or 0, so an association that was of the
    // stock type keeps nothing of it. Type 0 is what the lists show as "MANIFIESTO".
    item.cod_depo = QStringLiteral(" ");
    item.ano_mov = 0;
    item.nro_stock = 0;
    item.tipo = 0;
    item.cant_bultos = bultos;
    item.bruto = bruto;
    // The mark becomes "M" only when algunoBaja() is true; otherwise it stays, so an association
    // added with "A" can keep its "A".
    if (item.algunoBaja())
        item.tipo_reg = QStringLiteral("M");
    return std::nullopt;
}

std::optional<Rechazo> aceptoStock(const StockForm &f, model::ds_asociacion &item)
{
    if (!f.depoElegido)
        return rechazo(QStringLiteral("Debe indicar Deposito de Carga"), QStringLiteral("depo"));
    const double nroStock = numeroDe(f.nroStock);
    if (nroStock <= 0)
        return rechazo(QStringLiteral("Debe indicar numero de Stock del deposito"), QStringLiteral("nro_stock"));
    // A partly typed year is refused too: the four-digit mask does not let it
    // leave the field.
    QString ano = f.anoMov;
    // Removes the mask's placeholders before counting: "20__" shrinks to "20" and is refused,
    // "2024" keeps its four characters.
    ano.remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (ano.size() != 4)
        return rechazo(QStringLiteral("Debe indicar año del mov. de stock"), QStringLiteral("ano_mov"));
    const double bultos = numeroDe(f.bultos);
    const double bruto = numeroDe(f.bruto);
    if (std::optional<Rechazo> r = controloCarga(bultos, bruto))
        return r;

    if (item.algunoBaja())
        item.tipo_reg = QStringLiteral("M");
    // The reverse of aceptoManif: here the manifest fields are neutralised, and type 1 marks the
    // association as a stock movement.
    item.tipo_transporte = 0;
    item.tipo_manifiesto = 0;
    item.numero_manif = QStringLiteral(" ");
    item.cod_recinto = QStringLiteral(" ");
    item.arribo = QStringLiteral(" ");
    item.numero_conoc = QStringLiteral(" ");
    item.numero_linea = 0;
    item.cod_depo = QString::number(f.depo);
    item.ano_mov = int(numeroDe(ano));
    item.nro_stock = nroStock;
    item.tipo = 1;
    item.cant_bultos = bultos;
    item.bruto = bruto;
    return std::nullopt;
}

QList<FilaVinculo> filasVinculos(const model::ds_asociacion &item, const model::ds_contenedores &contenedores)
{
    QList<FilaVinculo> filas;
    for (int k = 0; k < item.contenedores.Count(); ++k) {
        const model::ds_contenedor_asoc &v = *item.contenedores.getitem(k);
        // Links without a container in the DS are skipped, but k still counts them. If link 0 is
        // skipped, link 1 becomes the first row with vinculo 1, so use vinculo and not the row
        // number to reach the link.
        if (contenedores.doy_item(v.numero))
            filas.append({v.numero, model::ds_cabezal::texto_de_la_operacion(v.tipo_reg), k});
    }
    return filas;
}

model::ds_contenedor_asoc *agregoVinculo(model::ds_asociacion &item, const QString &numero, double bultos,
                                          double peso)
{
    model::ds_contenedor_asoc *v = item.contenedores.add();
    v->numero = numero;
    v->cant_bultos = bultos;
    v->peso_bruto = peso;
    v->tipo_reg = QStringLiteral("A");
    v->estado = 0;
    return v;
}

namespace {

// A warehouse code that is no number selects no warehouse.
int codigoDeposito(const QString &texto)
{
    bool ok = false;
    // Surrounding blanks are accepted, so " 14 " gives 14. The single blank that the acepto
    // functions store in the unused code field gives 0.
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// Adds without looking for the number first; a repeated number is refused earlier, in
// controloContenedor.
void agregoContenedor(model::ds_cabezal &ds, const QString &numero, const QString &tamano,
                       const QStringList &precintos)
{
    model::ds_contenedor *c = ds.contenedores.Add();
    c->Numero = numero;
    c->Tamano = tamano;
    c->tipo_reg = QStringLiteral("A");
    c->estado = 0;
    reemplazoPrecintos(*c, precintos);
}

ContenedorEditado contenedorEditado(const model::ds_contenedor &c)
{
    // bultos and peso stay empty: they belong to an association's link, not to the container.
    ContenedorEditado e;
    e.numero = c.Numero;
    e.tamano = c.Tamano;
    for (int i = 0; i < c.precintos.Count(); ++i)
        e.precintos.append(c.precintos.getitem(i)->precinto);
    return e;
}

void modificoContenedor(model::ds_contenedor &c, const ContenedorEditado &e)
{
    // The container's own mark and state are left alone; only its seals are marked anew.
    c.Tamano = e.tamano;
    reemplazoPrecintos(c, e.precintos);
}

model::ds_contenedor_asoc *agregoContenedorNuevo(model::ds_cabezal &ds, model::ds_asociacion &item,
                                                   const ContenedorEditado &e)
{
    // The container joins the DS along with the link, because filasVinculos hides a link whose
    // container the DS does not hold.
    agregoContenedor(ds, e.numero, e.tamano, e.precintos);
    return agregoVinculo(item, e.numero, numeroDe(e.bultos), numeroDe(e.peso));
}

model::ds_contenedor_asoc *agregoContenedorExistente(model::ds_cabezal &ds, model::ds_asociacion &item,
                                                       const ContenedorEditado &e)
{
    // Looked up before anything is added, so a null result means that item is unchanged.
    if (!ds.contenedores.doy_item(e.numero))
        return nullptr;
    return agregoVinculo(item, e.numero, numeroDe(e.bultos), numeroDe(e.peso));
}

void asignoContenedorATodas(model::ds_cabezal &ds, const ContenedorEditado &e)
{
    agregoContenedor(ds, e.numero, e.tamano, e.precintos);
    ds.lineas.contenedor_a_todas(e.numero);
}

ManifForm manifDe(const model::ds_asociacion &a)
{
    // Mirrors aceptoManif: numbers become padded text, which numeroDe can read again because it
    // skips leading blanks.
    ManifForm f;
    f.tipoManif = a.tipo_manifiesto;
    f.tipoTransporte = a.tipo_transporte;
    f.nroManif = a.numero_manif;
    f.fecha = mascaraDeArribo(a.arribo);
    f.nroConoc = a.numero_conoc;
    f.linea = QString::number(a.numero_linea);
    f.recinto = codigoDeposito(a.cod_recinto);
    f.bultos = numeroAncho(a.cant_bultos, 3);
    f.bruto = numeroAncho(a.bruto, 3);
    return f;
}

StockForm stockDe(const model::ds_asociacion &a)
{
    StockForm f;
    f.depo = codigoDeposito(a.cod_depo);
    // Code 0 stands for no choice, so an association with a blank or non-numeric warehouse opens
    // unselected and aceptoStock refuses it until one is chosen.
    f.depoElegido = f.depo != 0;
    f.nroStock = numeroAncho(a.nro_stock, 0);
    f.anoMov = QString::number(a.ano_mov);
    f.bultos = numeroAncho(a.cant_bultos, 3);
    f.bruto = numeroAncho(a.bruto, 3);
    return f;
}

void reemplazoPrecintos(model::ds_contenedor &contenedor, const QStringList &precintos)
{
    // Old seals go first, so the result depends only on the texts given: "A1", "", "B2" leaves two
    // seals. Seals that were there before and are passed in again also come back as new ones
    // marked "A".
    contenedor.precintos.Clear();
    for (const QString &texto : precintos) {
        if (texto.isEmpty())
            continue;
        model::ds_precinto *p = contenedor.precintos.add();
        p->precinto = texto;
        p->tipo_reg = QStringLiteral("A");
        p->estado = 0;
    }
}

std::optional<QString> embarqueDeOficina(int codAdu)
{
    if (codAdu == 14)
        return QStringLiteral("UY NVP");
    return std::nullopt;
}

model::ds_asociacion *agregoAsociacionStock(model::ds_linea &linea)
{
    model::ds_asociacion *a = linea.asociaciones.add();
    a->tipo_reg = QStringLiteral("A");
    // Read after add(), so item 0 exists even on a line that had no associations; it is then the
    // new association itself and the assignment changes nothing.
    a->cod_depo = linea.asociaciones.getitem(0)->cod_depo;
    return a;
}

void marcoContenedor(model::ds_cabezal &ds, model::ds_contenedor_asoc &vinculo, const QString &letra)
{
    // Set directly because the walk below reaches only links held by the DS's lines.
    vinculo.tipo_reg = letra;
    const QString numero = vinculo.numero;
    cadaAsociacion(ds, [&](const model::ds_asociacion &a) {
        for (int k = 0; k < a.contenedores.Count(); ++k) {
            if (a.contenedores.getitem(k)->numero == numero)
                a.contenedores.getitem(k)->tipo_reg = letra;
        }
    });
}

bool usadoPorOtra(const model::ds_cabezal &ds, const model::ds_asociacion &item, const QString &numero)
{
    bool usado = false;
    cadaAsociacion(ds, [&](const model::ds_asociacion &a) {
        // Compares addresses, so item must be the association stored in the DS. A copy would not
        // be recognised, and the original's own link would count as use by another.
        if (&a != &item && a.get_contenedor(numero))
            usado = true;
    });
    return usado;
}

void quitoVinculoManif(model::ds_cabezal &ds, model::ds_asociacion &item, model::ds_contenedor_asoc *vinculo)
{
    const QString numero = vinculo->numero; // the removal may free the link
    if (!usadoPorOtra(ds, item, numero))
        ds.eliminar_contenedor(numero);
    // The removal above may have taken the link already.
    item.contenedores.Remove(vinculo);
}

void quitoVinculosStock(model::ds_cabezal &ds, const QString &numero, const std::function<bool()> &confirma)
{
    // Decides between the two ways of removal for the whole run: a link in a numbered DS stays in
    // the list with its mark, otherwise it is taken out.
    const bool numerada = ds.ds != 0;
    cadaAsociacion(ds, [&](model::ds_asociacion &a) {
        model::ds_contenedores_asoc &vinculos = a.contenedores;
        int k = 0;
        while (k < vinculos.Count()) {
            // confirma is asked only for links to numero, once for each, because the comparison
            // comes first. A "no" keeps that link and the walk goes on to the next.
            if (vinculos.getitem(k)->numero != numero || !confirma()) {
                ++k;
            } else if (numerada) {
                vinculos.getitem(k)->tipo_reg = QStringLiteral("B");
                ++k;
            } else {
                // k stays put, since the next link moves into this position. With links X, X, Y,
                // removing X at 0 twice leaves Y at 0; advancing here would skip the second X.
                vinculos.Delete(k);
            }
        }
    });
}

// The initialiser copies only the ds_linea_datos part of the line. The associations are copied one
// by one in the body, each as its data part plus its links.
CopiaLinea::CopiaLinea(const model::ds_linea &linea)
    : m_datos(linea)
{
    for (int j = 0; j < linea.asociaciones.Count(); ++j) {
        const model::ds_asociacion &a = *linea.asociaciones.getitem(j);
        m_asociaciones.push_back(Asociacion{a, copioVinculos(a.contenedores)});
    }
}

// Links are filtered against contenedores as it stands at the call. When both copies are restored,
// CopiaContenedores has to go first: a container removed during the edit would otherwise still be
// absent and its links would be dropped.
void CopiaLinea::restauro(model::ds_linea &linea, const model::ds_contenedores &contenedores) const
{
    // Assigns the data part alone, leaving the association list to be cleared and rebuilt below.
    // The rebuilt associations are new objects, so pointers to earlier ones must not be used
    // afterwards.
    static_cast<model::ds_linea_datos &>(linea) = m_datos;
    linea.asociaciones.Clear();
    for (const Asociacion &c : m_asociaciones) {
        model::ds_asociacion &a = *linea.asociaciones.add();
        static_cast<model::ds_asociacion_datos &>(a) = c.datos;
        for (const model::ds_contenedor_asoc &v : c.vinculos) {
            if (contenedores.doy_item(v.numero))
                *a.contenedores.add() = v;
        }
    }
}

CopiaContenedores::CopiaContenedores(const model::ds_cabezal &ds, const model::ds_linea *editada)
{
    for (int i = 0; i < ds.contenedores.Count(); ++i) {
        const model::ds_contenedor &c = *ds.contenedores.GetItem(i);
        Contenedor copia{c.Numero, c.Tamano, c.tipo_reg, c.estado, {}};
        for (int k = 0; k < c.precintos.Count(); ++k)
            copia.precintos.push_back(*c.precintos.getitem(k));
        m_contenedores.push_back(std::move(copia));
    }
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        const model::ds_linea *linea = ds.lineas.GetItem(i);
        // The edited line is left out because CopiaLinea keeps its links; with a null editada no
        // line is left out.
        if (linea == editada)
            continue;
        Linea copia{linea, {}};
        // One entry per association, even when it has no links, since restauro matches them by
        // position.
        for (int j = 0; j < linea->asociaciones.Count(); ++j)
            copia.vinculos.push_back(copioVinculos(linea->asociaciones.getitem(j)->contenedores));
        m_lineas.push_back(std::move(copia));
    }
}

void CopiaContenedores::restauro(model::ds_cabezal &ds) const
{
    // Containers are rebuilt as new objects with their copied marks, states and seals, so a
    // ds_contenedor pointer taken earlier must be fetched again.
    ds.contenedores.Clear();
    for (const Contenedor &c : m_contenedores) {
        model::ds_contenedor &nuevo = *ds.contenedores.Add();
        nuevo.Numero = c.Numero;
        nuevo.Tamano = c.Tamano;
        nuevo.tipo_reg = c.tipo_reg;
        nuevo.estado = c.estado;
        for (const model::ds_precinto &p : c.precintos)
            *nuevo.precintos.add() = p;
    }
    for (int i = 0; i < ds.lineas.Count(); ++i) {
        model::ds_linea *linea = ds.lineas.GetItem(i);
        // The stored pointer is only compared, not followed, so a line that has since left the DS
        // does no harm here. The edited line and lines added later have no copy and keep their
        // links.
        const auto copia = std::find_if(m_lineas.begin(), m_lineas.end(),
                                        [linea](const Linea &l) { return l.linea == linea; });
        if (copia == m_lineas.end())
            continue;
        // Associations are paired by position up to the shorter count: with three copied and two
        // present, the first two get their links back and the third copy is ignored.
        const int asociaciones = std::min(linea->asociaciones.Count(), int(copia->vinculos.size()));
        for (int j = 0; j < asociaciones; ++j) {
            model::ds_contenedores_asoc &vinculos = linea->asociaciones.getitem(j)->contenedores;
            vinculos.Clear();
            for (const model::ds_contenedor_asoc &v : copia->vinculos[size_t(j)])
                *vinculos.add() = v;
        }
    }
}

} // namespace norva::ui::ds
