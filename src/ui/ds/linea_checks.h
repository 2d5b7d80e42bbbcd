#pragma once

#include <model/ds_lineas.h>
#include <model/ds_precintos.h>
#include <ui/rechazo.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace norva::model {
class ds_asociacion;
class ds_cabezal;
class ds_contenedor;
class ds_contenedores;
class ds_linea;
} // namespace norva::model

// What the line dialog and the two association dialogs decide, free of
// widgets: the ordered checks of their "Aceptar" and what each writes, the
// texts and sums of the association list, and the container commands that
// act on the whole DS. The dialogs read their controls into the forms below.
namespace norva::ui::ds {

// A number as the dialogs read it: leading blanks, an optional sign, digits
// with "." as the decimal mark; what follows is ignored. No number reads as
// 0, and so does a number in exponent form or one too large to be finite.
double numeroDe(const QString &texto);
// A number right-aligned in 15 characters, as the dialogs show amounts.
QString numeroAncho(double valor, int decimales);
// The same without the blanks.
QString numeroCorto(double valor, int decimales);


// ---- line dialog ----

// Whether the package and weight edits of a line are typed in; for the other
// operation types they show the sums of the associations.
bool editaBultosYPeso(const QString &tipoOperacion);

// The "Acción" column of the association list.
QString textoAccion(const QString &tipo_reg);

struct FilaAsociacion
{
    QString tipo;
    QString numero;
    QString accion;
};
// One row per association of the line, in order.
QList<FilaAsociacion> filasAsociaciones(const model::ds_linea &linea);

struct Sumas
{
    double bultos = 0;
    double bruto = 0;
};
Sumas sumasAsociaciones(const model::ds_linea &linea);

// The line controls as the user left them.
struct LineaForm
{
    QString bultos;
    QString bruto;
    QString tipoBulto;     // kind name shown
    QString consignatario; // text shown
    QString marcas;
    QString descripcion;
    QString embarque;      // texts of the three place combos
    QString destino;
    QString descarga;
    QString pais;          // country name shown
    QString ncm;
    QString valor;
    QString moneda;        // currency name shown
    int asociaciones = 0;  // rows of the association list
};

struct ConsignatarioHallado
{
    int tipoDoc = 0;
    QString nroDoc;
    QString nombre;
};

// The catalog answers "Aceptar" uses; codigoLugar is asked only after every
// check passed (it records what was typed as a reference).
struct CatalogosLinea
{
    std::function<QString(const QString &nombre)> codigoBulto;
    std::function<std::optional<ConsignatarioHallado>(const QString &nombre)> consignatario;
    std::function<QString(const QString &texto)> codigoLugar;
    std::function<int(const QString &nombre)> codigoPais;
    std::function<int(const QString &nombre)> codigoMoneda;
};

// The ordered checks of the line's "Aceptar"; the first failure ends them
// and nothing is written. When all pass the controls are written into the
// line: alta gives the mark "A", else "M".
std::optional<Rechazo> aceptoLinea(const LineaForm &f, bool llevaAsociacion, bool alta,
                                     const CatalogosLinea &catalogos, model::ds_linea &linea);

// ---- association dialogs ----

struct ManifForm
{
    int tipoManif = -1;         // item index, -1 none
    int tipoTransporte = 0;     // code of the chosen transport name
    QString nroManif;
    QString fecha;              // displayText of the masked date
    QString nroConoc;
    QString linea;
    int recinto = 0;            // code of the chosen warehouse, 0 none
    QString bultos;
    QString bruto;
};

// The checks of the manifest association's "Aceptar"; when they pass the
// association is written.
std::optional<Rechazo> aceptoManif(const ManifForm &f, model::ds_asociacion &item);

struct StockForm
{
    bool depoElegido = false;
    int depo = 0;               // code of the chosen warehouse
    QString nroStock;
    QString anoMov;             // displayText of the masked year
    QString bultos;
    QString bruto;
};

std::optional<Rechazo> aceptoStock(const StockForm &f, model::ds_asociacion &item);

// A "dd/MM/yyyy" mask text as a date; nothing when it is not one.
std::optional<QDate> fechaMascara(const QString &texto);
// "yyyymmdd" as "dd/MM/yyyy"; blank when it is not a date.
QString mascaraDeArribo(const QString &arribo);

// ---- container links ----

struct FilaVinculo
{
    QString numero;
    QString operacion;
    int vinculo = 0; // position of the link in the association
};
// The links of the association whose container is in the DS, in order.
QList<FilaVinculo> filasVinculos(const model::ds_asociacion &item, const model::ds_contenedores &contenedores);

// Appends a link to container numero with mark "A" and state 0.
model::ds_contenedor_asoc *agregoVinculo(model::ds_asociacion &item, const QString &numero, double bultos,
                                          double peso);
// Adds a container with mark "A", state 0 and one seal marked "A" per
// non-empty seal text, in order.
void agregoContenedor(model::ds_cabezal &ds, const QString &numero, const QString &tamano,
                       const QStringList &precintos);
// Replaces the seals of a container by one marked "A", state 0, per non-empty
// seal text, in order.
void reemplazoPrecintos(model::ds_contenedor &contenedor, const QStringList &precintos);

// The place of shipment the line dialog offers over the line's own: office 14
// ships from "UY NVP"; nothing for the other offices.
std::optional<QString> embarqueDeOficina(int codAdu);

// Appends an association marked "A" for "Desde Stock": it starts in the
// warehouse of the line's first association (its own, empty, when it is the first).
model::ds_asociacion *agregoAsociacionStock(model::ds_linea &linea);
// The link's mark, then the same mark on every link to that container number
// in every association of every line.
void marcoContenedor(model::ds_cabezal &ds, model::ds_contenedor_asoc &vinculo, const QString &letra);
// Whether an association of the DS other than item has a link to numero.
bool usadoPorOtra(const model::ds_cabezal &ds, const model::ds_asociacion &item, const QString &numero);
// A container as the container dialogs show and give it back: number, size
// code, the seal texts in order, and the packages and weight the association
// puts in it, as typed.
struct ContenedorEditado
{
    QString numero;
    QString tamano;
    QStringList precintos;
    QString bultos;
    QString peso;
};

// An existing container of the DS as the container dialog shows it.
ContenedorEditado contenedorEditado(const model::ds_contenedor &c);
// The size and seals of c from the dialog: one seal marked "A" per non-empty
// seal text, in order; the number stays.
void modificoContenedor(model::ds_contenedor &c, const ContenedorEditado &e);
// "Nuevo" of an association: the container joins the DS and item gets a link to it.
model::ds_contenedor_asoc *agregoContenedorNuevo(model::ds_cabezal &ds, model::ds_asociacion &item,
                                                   const ContenedorEditado &e);
// "Agregar" of an association: a link to a container the DS holds; nothing
// when the DS has no container with that number.
model::ds_contenedor_asoc *agregoContenedorExistente(model::ds_cabezal &ds, model::ds_asociacion &item,
                                                       const ContenedorEditado &e);
// A new container of the DS that every line uses.
void asignoContenedorATodas(model::ds_cabezal &ds, const ContenedorEditado &e);

// The association's fields as the manifest and stock dialogs show them.
ManifForm manifDe(const model::ds_asociacion &a);
StockForm stockDe(const model::ds_asociacion &a);

// The manifest dialog's removal of a link: the container leaves the DS when
// no other association uses it, then the link leaves the association.
void quitoVinculoManif(model::ds_cabezal &ds, model::ds_asociacion &item, model::ds_contenedor_asoc *vinculo);
// The stock dialog's removal: every link to numero in the DS, in order, each
// after confirma(); a numbered DS marks it "B", else it is removed. The
// container stays in the DS.
void quitoVinculosStock(model::ds_cabezal &ds, const QString &numero, const std::function<bool()> &confirma);

// ---- what a Cancel of the line dialog restores ----

// The line's fields and its associations with their links, by value.
class CopiaLinea
{
public:
    explicit CopiaLinea(const model::ds_linea &linea);

    // Puts the copied values back into linea: its fields and its association
    // list as they were. A link to a container that has left the DS meanwhile
    // is not restored.
    void restauro(model::ds_linea &linea, const model::ds_contenedores &contenedores) const;

private:
    struct Asociacion
    {
        model::ds_asociacion_datos datos;
        std::vector<model::ds_contenedor_asoc> vinculos;
    };

    model::ds_linea_datos m_datos;
    std::vector<Asociacion> m_asociaciones;
};

// The container marks the association commands set across the DS: its
// containers with their seals, and the links of the other lines. With
// CopiaLinea for the line itself, a Cancel leaves the DS as the dialog found it.
class CopiaContenedores
{
public:
    // editada: the line CopiaLinea keeps; its links are not copied here.
    CopiaContenedores(const model::ds_cabezal &ds, const model::ds_linea *editada);

    // Puts back the DS's containers and, on every other line that was there,
    // the links of each association.
    void restauro(model::ds_cabezal &ds) const;

private:
    struct Contenedor
    {
        QString Numero;
        QString Tamano;
        QString tipo_reg;
        int estado = 0;
        std::vector<model::ds_precinto> precintos;
    };
    struct Linea
    {
        const model::ds_linea *linea = nullptr;
        std::vector<std::vector<model::ds_contenedor_asoc>> vinculos; // per association
    };

    std::vector<Contenedor> m_contenedores;
    std::vector<Linea> m_lineas;
};

} // namespace norva::ui::ds
