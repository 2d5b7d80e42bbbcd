#pragma once

#include <QString>
#include <QStringView>

#include <stdexcept>

namespace norva::model {

class config_ds;
class consignatario;
class ds_cabezal;
class ds_declarantes;
class empresa_transportista;

// The DAE message cannot be written: no namespace is configured, or the DS
// does not hold together (a line links a container it no longer has).
class MessageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the message writer reads besides the DS: the counters and the catalogs.
struct ds_mensaje_fuentes
{
    config_ds &config;
    empresa_transportista &transportistas;
    consignatario &consignatarios;
    ds_declarantes &declarantes;
};

// Appends text as an XML value: the markup characters as entities, every
// character above U+00FF as a character reference (a surrogate pair as one)
// and what XML cannot hold dropped, so a pasted text cannot make a message
// unreadable or unsignable.
void appendXmlEscaped(QString &out, QStringView text);

// Writes the DAE message ("WS_MENSIMP") of a loaded DS: one element per line,
// every line ended by CR LF, numbers with "." whatever the locale. Every text
// value is escaped, every character outside ISO-8859-1 written as a character
// reference and every character XML cannot hold dropped, so the text is
// well-formed and fits ISO-8859-1.
class ds_mensaje
{
public:
    // The INI setting of the program's own file that holds the DAE namespace URI.
    static constexpr const char *seccionNamespace = "DAE";
    static constexpr const char *claveNamespace = "NAMESPACE";
    // The configured namespace; empty when none is.
    static QString namespaceDae();

    ds_mensaje(ds_cabezal &cabezal, const ds_mensaje_fuentes &fuentes);

    // The message text. Draws the send number of an unnumbered DS and the
    // message number of a DS without transaction number; sets the header
    // fields the message normalises. Throws MessageError, before drawing or
    // changing anything, when it cannot write the message.
    QString escribir(int tipo_decla, const QString &Nro_Decla, const QString &idLugar);

    // R(w): right-aligned in w characters, blanks on the left, never cut.
    static QString R(qint64 valor, int ancho);
    // Z(w): R(w) with every blank a zero.
    static QString Z(qint64 valor, int ancho);
    // F(w, d): fixed point with d decimals and ".", rounded half away from
    // zero (common::formatAmount), right-aligned in w characters.
    static QString F(double valor, int ancho, int decimales);

private:
    void verificarContenedores() const;
    void elemento(const char *nombre, QStringView valor);
    void elementoLimpio(const char *nombre, QStringView valor);
    void elementoCrudo(const char *nombre, QStringView valor);
    void linea(const char *texto);
    void destino();
    void mercaderias();
    void contenedores();
    void documentos();

    ds_cabezal &m_ds;
    ds_mensaje_fuentes m_fuentes;
    QString m_out;
};

} // namespace norva::model
