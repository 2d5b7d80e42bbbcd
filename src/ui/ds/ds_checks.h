#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <ui/rechazo.h>

#include <functional>
#include <optional>

namespace norva::model {
class ds_cabezal;
}

// What the DS window decides, free of widgets: which panels an operation type
// shows, the ordered checks of "Aceptar" and the copy of the controls back
// into the DS. The window reads its controls into EncabezadoForm and applies
// the answers; the tests drive these without a window.
namespace norva::ui::ds {

// Which warehouses the two warehouse combos are refilled with.
enum class RellenoDepositos {
    Ninguno,     // left as they are
    Aduana,      // those of the selected office
    AduanaDos,   // those of the office with code 2
};

// The panels of the DS window for one operation type, as the type change
// leaves them.
struct PanelesTipo
{
    bool depo = false;
    bool manif = false;
    bool matriculas = false;     // the three plate edits and their labels
    bool via_transporte = false;
    bool empresa_destino = false;
    RellenoDepositos relleno = RellenoDepositos::Ninguno;
    bool sugiereFecha = false;   // fecha_manif gets 01/01 of this year, unless the configuration says not to
    bool limpiaFecha = false;    // fecha_manif is cleared
    bool aduanaCatorce = false;  // the office with code 14 is selected and its handler run first
};

PanelesTipo panelesPorTipo(const QString &codigo);

// The modal result of a DS opened in the window: false disables "Aceptar".
bool aceptarHabilitado(int estado, const QString &tipoCodigo, bool restaura);

// A masked "dd/MM/yyyy" text read as the process reads dates; nothing when it
// is not a date (blanks left in the mask included).
std::optional<QDate> fechaDeMascara(const QString &texto);
// "yyyymmdd" shown as "dd/mm/yyyy" by position, as the manifest date is loaded.
QString mascaraDeYyyymmdd(const QString &yyyymmdd);

struct ContenedorForm
{
    QString numero;
    QString tamano;
};

// The header controls as the user left them.
struct EncabezadoForm
{
    QString numero;
    QString declarante;            // text shown
    QString cliente;               // text shown
    QString tipo;                  // name shown
    QString tipoCodigo;            // its code
    bool aduanaElegida = false;
    int aduanaCodigo = 0;
    bool transportistaElegido = false;
    QString transportista;
    QString tipomodificacionCodigo; // empty when none is selected
    bool manifVisible = false;
    QString manifiesto;
    QString fechaManif;            // displayText of the masked edit, blanks kept
    bool depoVisible = false;
    bool depositoElegido = false;
    int depositoCodigo = 0;
    QString mtractor;
    QString msemi;
    QString mzorra;
    QString empresaDestino;
    int viaTransporteCodigo = 0;
    QString idTransaccion;
};

// What the DS holds that the checks look at.
struct ContenidoDs
{
    int id = 0;
    int lineas = 0;
    QList<ContenedorForm> contenedores;
    // The warehouse code of every stock-movement association of every line, in
    // order; a code that is not a number is left out (it names no warehouse).
    QList<int> depositosStock;
};

ContenidoDs contenidoDe(const model::ds_cabezal &ds);

// The ordered checks of "Aceptar"; the first failure ends them. existeNumero
// answers whether another DS already has the typed internal number; it is
// asked only when the number is not empty.
std::optional<Rechazo> controloEncabezado(const EncabezadoForm &f, const ContenidoDs &contenido,
                                           const std::function<bool(const QString &)> &existeNumero);

// The destination warehouse check alone: one message per stock association
// stored in the chosen warehouse; nothing when the warehouse panel is hidden.
std::optional<Rechazo> verificacion(const EncabezadoForm &f, const ContenidoDs &contenido);

// Copies the controls into the DS, in the window's order; a bulk DS ("G")
// without a manifest is refused after the fields before it were copied.
std::optional<Rechazo> copioEncabezado(const EncabezadoForm &f, model::ds_cabezal &ds);

} // namespace norva::ui::ds
