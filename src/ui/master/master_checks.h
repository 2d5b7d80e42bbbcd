#pragma once

#include <common/list_row.h>
#include <ui/rechazo.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace norva::common {
class DBConn;
}

namespace norva::model {
class tipo_doc;
}

namespace norva::exchange {
class CertificateError;
}

// What the configuration and master-data dialogs decide, free of widgets: the
// ordered checks of their OK, the consignee search, the messages of a
// certificate import and the about box's rules. The dialogs read their
// controls into these and apply the answers.
namespace norva::ui::master {

// The carrier dialog as the user left it.
struct TransportistaOk
{
    QString nombre;
    bool tipoElegido = false;
    QString numero;
};
std::optional<Rechazo> controloTransportista(const TransportistaOk &f);

// The carrier picker: a name must be chosen.
std::optional<Rechazo> controloPidoNombre(bool elegido);

// The consignee dialog as the user left it; existe answers whether a consignee
// of that name is stored, and is asked last.
struct ConsignatarioOk
{
    QString nombre;
    bool tipoElegido = false;
    QString numero;
};
std::optional<Rechazo> controloConsignatario(const ConsignatarioOk &f,
                                              const std::function<bool(const QString &)> &existe);

// Removing a certificate of the configuration: one must be chosen.
std::optional<Rechazo> controloCertificado(bool elegido);

// The places dialog: a place must be chosen.
std::optional<Rechazo> controloLugar(bool lugarElegido);

// The consignee list's search on the DS database: the consignees of document
// type tipo (0 when none is chosen) whose name and number contain the trimmed
// texts given (an empty text does not filter). Rows: name, the type's name,
// number; the type's code in stateIndex.
QList<common::ListRow> buscoConsignatarios(common::DBConn &db, const model::tipo_doc &tipos, int tipo,
                                            const QString &nombre, const QString &numero);

// The per-user value that names the signing certificate of a sender RUC.
QString claveCertificado(const QString &ruc);

// The message shown when importing a certificate file fails.
QString mensajeImportacion(const exchange::CertificateError &error);

// The maker's web address of the about box: the per-user value "WEB", else the program's own.
QString direccionWeb();
// True only for an absolute http or https address with a host: nothing else is
// handed to the desktop opener.
bool esDireccionWeb(const QString &direccion);

// Shows and reads numbers with "," for decimals and "." for thousands in the
// controls from now on (the default QLocale). The program's number formatter,
// and so SQL, XML, message and list texts, keeps ".".
void usoComaDecimal();

} // namespace norva::ui::master
