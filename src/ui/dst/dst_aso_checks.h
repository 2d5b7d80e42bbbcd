#pragma once

#include <common/list_row.h>
#include <ui/rechazo.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace norva::common {
struct XmlElement;
}

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui {
struct PedidoServicio;
}

// What the DST association window decides, free of widgets: the rows of its
// two lists, the checks of the detail dialog and the automatic distribution
// of the packages of the DST lines over the bill lines of the manifest.
namespace norva::ui::dst {

// A bill line of the destination manifest during one distribution.
struct TLinea
{
    int conocimiento = 0;
    int linea = 0;
    double bultos = 0;
    double usados = 0;
    double saldo = 0; // lowered as the distribution assigns packages
};

class TLineas
{
public:
    TLinea &add();
    TLinea &get_item(int i) { return m_items[i]; }
    const TLinea &get_item(int i) const { return m_items.at(i); }
    // The bill line with that bill and line; a new one appended when none.
    TLinea &get_linea(int conocimiento, int linea);
    int Count() const { return int(m_items.size()); }
    void clear() { m_items.clear(); }

private:
    QList<TLinea> m_items;
};

// A row of the DST data service: the bill line associated with the DST header.
struct FilaAsocCab
{
    int recinto = 0;
    int tipoTransporte = 0;
    int conocimiento = 0;
    int linea = 0;
};

// The bill lines the DST data answer (its root element) lists; empty when it
// lists none.
QList<FilaAsocCab> leoAsociacionesCabezal(const common::XmlElement &raiz);

// Sets bultos, usados and saldo of the bill line from a manifest data answer
// (its root element); a missing level leaves all three at 0.
void leoSaldo(const common::XmlElement &raiz, TLinea &linea);

// The lookup addresses after the base address servidor; every value is
// percent-encoded, so none can add a parameter or shift a positional field.
QString urlDatosDst(const QString &servidor, int anoEnv, int numeroDs);
QString urlDatosManifiesto(const QString &servidor, int tipoTransporte, const QString &manifiesto, int deposito,
                             const QString &fecha, int conocimiento, int linea);

// Appends the associations that give each DST line its packages from the free
// balances of lineas, in DST line order and then bill line order; the
// packages already associated with a line count.
void distribuyoBultos(model::ds_cabezal &ds, TLineas &lineas);

using Pedido = std::function<PedidoServicio(const QString &url)>;

struct Descarga
{
    QList<FilaAsocCab> filas; // as the DST data service listed them
    QString error;            // why nothing was distributed; empty when it ran
};

// The whole automatic distribution: the bill lines of the DST, the balance
// of each and the distribution over them. A failed request, or an answer
// that does not read, stops it before anything is appended; the error names
// the service, its server and the address asked, then the client's or the
// parser's own text.
Descarga descargoDna(model::ds_cabezal &ds, const QString &servidor, TLineas &lineas, const Pedido &pedido);

// What the window says when the DST data service names warehouses that the
// DS's customs office aduana does not have, or transport types that the table
// does not hold, each in the order it named them.
QString avisoCodigosAjenos(const QList<int> &recintos, int aduana, const QList<int> &transportes);

// The rows of the DST lines: number, description and packages; image 0 with
// no association, 2 when the associated packages reach the line's, 1 otherwise.
QList<common::ListRow> filasLineasDst(const model::ds_cabezal &ds);

// The associations of DST line lineaDs in collection order, renumbered 1, 2, ...
// as they are listed; image their estado.
QList<common::ListRow> listo_asociaciones(model::ds_cabezal &ds, int lineaDs);

// "Asociaciones" of the main window works on a numbered DST only; the refusal
// names no control.
std::optional<Rechazo> controloAsociar(const model::ds_cabezal &ds);

// The manifest of a DST as the association window leaves it; fecha is the
// masked text dd/mm/yyyy, blanks kept.
struct ManifiestoDst
{
    int tipoTransporte = 0;
    QString manifiesto;
    int deposito = 0;
    QString fecha;
};
// Copies it into the DS header, the date as yyyymmdd.
void copioManifiesto(const ManifiestoDst &f, model::ds_cabezal &ds);

// Bill, line and packages must be positive numbers (bill and line whole).
std::optional<Rechazo> controloDetalle(const QString &conoc, const QString &linea, const QString &bultos);

} // namespace norva::ui::dst
