#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ui/rechazo.h>

#include <functional>
#include <optional>

namespace norva::model {
class consignatario;
class deposito;
class ds_cabezal;
class ds_declarantes;
class lugares;
class TPaises;
class tipo_transp;
} // namespace norva::model

// Building a DS from what customs already holds, free of widgets: the stock
// movements of a warehouse and the bill lines of arrival manifests, each
// fetched from its lookup service and turned into one goods line of the DS
// with its association, containers and seals.
namespace norva::ui {
struct PedidoServicio;
}

namespace norva::ui::generate {

// What a run uses besides the DS it builds: the place references and the
// consignees it adds to, and the catalogs it looks up.
struct Fuentes
{
    model::lugares &lugares;
    model::consignatario &consignatarios;
    model::ds_declarantes &declarantes;
    const model::TPaises &paises;
    const model::deposito &depositos;
    const model::tipo_transp &transportes;
};

// A stock movement as the list shows it.
struct Movimiento
{
    QString deposito; // warehouse name
    QString stock;
    QString ano;
    QString destino;
    QString descarga;
};

// A manifest bill line as the list shows it.
struct FilaManifiesto
{
    QString tipoTransporte; // transport-type name
    QString manifiesto;
    QString arribo;         // dd/mm/yyyy as typed
    QString conoc;
    QString linea;
    QString deposito;       // warehouse name
    QString destino;
    QString descarga;
};

// Turns one stock-movement answer into a line of ds; returns the error row,
// empty when the line was added. A failed movement adds nothing to ds.
// listaContenedores, when not empty, keeps only those containers.
QString proceso_xml(const QByteArray &s, model::ds_cabezal &ds, const Fuentes &fuentes,
                    const QString &cod_depo, const QString &nro_stock, const QString &ano_mov,
                    const QString &destino, const QString &descarga,
                    const QStringList &listaContenedores = QStringList());

// The same for a manifest bill-line answer; Arribo is yyyymmdd.
QString procesoXmlManif(const QByteArray &resultado, model::ds_cabezal &ds, const Fuentes &fuentes,
                          const QString &Manif, const QString &Arribo, const QString &Conoc, const QString &Linea,
                          const QString &Cod_Depo, const QString &destino, const QString &descarga);

// Progress of a run, 0 to 100, after each row.
using Avance = std::function<void(int porcentaje)>;
// How a run asks the lookup service; empty: pidoServicio, on this thread.
using Pedido = std::function<PedidoServicio(const QString &url)>;

// The runs: blank ds (office codAdu for stock), then fetch and process each
// row in order. One entry per row: its error row, empty when it
// became a line. A row that fails never stops the run.
QStringList generarStock(model::ds_cabezal &ds, const Fuentes &fuentes, const QList<Movimiento> &movimientos, int codAdu,
                          const QStringList &listaContenedores = QStringList(), const Avance &avance = {},
                          const Pedido &pedido = {});
QStringList generarManifiesto(model::ds_cabezal &ds, const Fuentes &fuentes, const QList<FilaManifiesto> &filas,
                               const Avance &avance = {}, const Pedido &pedido = {});

// A run closes with OK only when every row became a line and there is a line.
bool generacionCompleta(const QStringList &errores, const model::ds_cabezal &ds);

// Pasted text turned into rows: lines split at TAB characters; a line that
// fails a check is skipped and its reason kept for one message.
struct Pegado
{
    QList<Movimiento> movimientos;
    QList<FilaManifiesto> filas;
    QStringList mensajes;
};
Pegado pegoMovimientos(const QString &texto, const model::deposito &depositos);
Pegado pegoManifiestos(const QString &texto, const model::deposito &depositos,
                        const model::tipo_transp &transportes);

// A place code of exactly five characters gets a blank after its country
// letters ("UYMVD" becomes "UY MVD").
QString codigoLugar(const QString &codigo);
// The warehouse code right-aligned in four characters with zeros ("0012").
QString codigoDeposito(int codigo);

// The entry dialogs' checks: the message of the first failure, or nothing.
// The year of a movement is 1999 or later.
bool anoValido(const QString &ano);
bool stockValido(const QString &stock);

// The stock movement entry dialog as the user left it.
struct MovimientoOk
{
    bool depositoElegido = false;
    QString stock;
    QString ano;
};
std::optional<Rechazo> controloMovimiento(const MovimientoOk &f);

// The manifest entry dialog as the user left it; a code is 0 when the chosen
// name has none.
struct ManifiestoOk
{
    QString manifiesto;
    int tipoTransporte = 0;
    QString fecha; // the masked text, dd/MM/yyyy
    QString conoc;
    QString linea;
    int deposito = 0;
};
std::optional<Rechazo> controloManifiesto(const ManifiestoOk &f);

} // namespace norva::ui::generate
