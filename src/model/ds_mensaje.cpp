/*
 * Writes the XML message of one DS as a single string. The entry point is ds_cabezal::DAE_Ms,
 * which builds a ds_mensaje around the header and calls escribir. That method first makes the
 * checks that can refuse the message, then takes the send and transaction numbers, then appends
 * the header fields, the destination, the goods lines, the containers and the documents to the
 * shared buffer m_out. Writing also changes the header: numbers, the transaction id, the padded
 * deposit, the trimmed date and the mail address are stored in m_ds on the way. Free texts pass
 * through appendXmlEscaped, while numbers formatted by D, R, Z and F go in as they are.
 */
#include "ds_mensaje.h"

#include "catalogs/consignatario.h"
#include "catalogs/empresa_transportista.h"
#include "config_ds.h"
#include "ds_cabezal.h"
#include "ds_declarantes.h"

#include <common/clock.h>
#include <common/customs_rules.h>
#include <common/number_format.h>
#include <common/settings.h>
#include <common/text_routines.h>

#include <charconv>
#include <utility>

namespace norva::model {

namespace {

// Decimal form of the code point: U+20AC is written with the number 8364. Because appendXmlEscaped
// sends everything above U+00FF here, the text it adds holds no character beyond Latin-1.
void appendReference(QString &out, char32_t code)
{
    out += QLatin1String("&#");
    out += QString::number(quint32(code));
    out += QLatin1Char(';');
}

// Characters XML 1.0 cannot hold in any form, not even as a reference: the
// controls other than tab, CR and LF, and U+FFFE and U+FFFF.
bool notInXml(char16_t c)
{
    // Surrogates are not caught here; appendXmlEscaped pairs them or replaces them itself.
    return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}


// Line breaks dropped and the text trimmed, as the marks, the description and
// the consignee name have always been cleaned.
QString limpio(QStringView text)
{
    // Breaks are removed, not turned into blanks, so two words parted only by a line break come
    // out joined: "AB", CR, LF, "CD" gives "ABCD".
    QString t = text.toString();
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return common::TrimControls(t);
}

QString D(qint64 valor)
{
    return QString::number(valor);
}

} // namespace

// Copies unchanged characters in whole runs and stops only where one must be replaced or dropped.
// For "A&B" the run "A" is copied at i = 1, the entity follows, plain becomes 2, and the last line
// copies "B". Each branch that handles a character must flush the run and move plain past it, or
// text would be lost or doubled.
void appendXmlEscaped(QString &out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype plain = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // The character is dropped without a substitute: the run before it is flushed and the next
        // one starts after it.
        if (notInXml(c)) {
            out += text.mid(plain, i - plain);
            plain = i + 1;
            continue;
        }
        if (c > 0xFF) {
            out += text.mid(plain, i - plain);
            // A valid pair becomes one reference, and the extra step of i takes the low half with
            // it. U+1F600 at i = 0 gives 128512, i becomes 1 and plain 2. The test of i + 1
            // against n keeps a high half at the very end from reading past the text.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                appendReference(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
                ++i;
            } else if (QChar::isSurrogate(c)) {
                // Half a pair is no character: the replacement character keeps the document well-formed.
                appendReference(out, 0xFFFD);
            } else {
                appendReference(out, c);
            }
            plain = i + 1;
            continue;
        }
        const char *entity = nullptr;
        switch (c) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'"': entity = "&quot;"; break;
        case u'\'': entity = "&apos;"; break;
        // This continue belongs to the for loop, not to the switch: an ordinary character stays in
        // the pending run and nothing is copied yet.
        default: continue;
        }
        out += text.mid(plain, i - plain);
        out += QLatin1String(entity);
        plain = i + 1;
    }
    out += text.mid(plain);
}

// A missing or blank setting ends up as an empty string, which escribir refuses. The setting is
// asked for at each call, not kept in the object.
QString ds_mensaje::namespaceDae()
{
    return common::ReadIniSetting(QString(), QLatin1String(seccionNamespace), QLatin1String(claveNamespace))
        .trimmed();
}

ds_mensaje::ds_mensaje(ds_cabezal &cabezal, const ds_mensaje_fuentes &fuentes)
    : m_ds(cabezal)
    , m_fuentes(fuentes)
{
}

// Right-justifies with blanks and never cuts: R(7, 3) is two blanks and "7", while R(12345, 3) is
// "12345". The 24 characters are enough for any qint64, which needs at most 20 with its sign.
QString ds_mensaje::R(qint64 valor, int ancho)
{
    // The digits written straight into the padded text: one text made per
    // value, as lists of every stored DS call this once per row.
    char digitos[24];
    const qsizetype n = std::to_chars(digitos, digitos + sizeof digitos, valor).ptr - digitos;
    QString texto(qMax<qsizetype>(ancho, n), QLatin1Char(' '));
    QChar *fin = texto.data() + texto.size();
    // The index is negative, counted back from the end. With n = 2 in a width of 5 the digits land
    // on positions 3 and 4, and the fill blanks stay in front.
    for (qsizetype i = 0; i < n; ++i)
        fin[i - n] = QLatin1Char(digitos[i]);
    return texto;
}

// Pads through R first, so a value wider than ancho is kept whole here too. Z(7, 3) gives "007".
QString ds_mensaje::Z(qint64 valor, int ancho)
{
    return common::BlanksToZeros(R(valor, ancho));
}

// ancho is a minimum width: rightJustified does not truncate by default, so a longer amount keeps
// all its digits.
QString ds_mensaje::F(double valor, int ancho, int decimales)
{
    return common::formatAmount(valor, decimales).rightJustified(ancho, QLatin1Char(' '));
}

// The text goes out unescaped because it carries markup, so pass only fixed literals here and
// never stored data.
void ds_mensaje::linea(const char *texto)
{
    m_out += QLatin1String(texto);
    m_out += QLatin1String("\r\n");
}

// For the numbers and the fixed texts, which hold no markup.
void ds_mensaje::elementoCrudo(const char *nombre, QStringView valor)
{
    // The blanks that R and F put in front of a number are kept inside the element.
    const QLatin1String tag(nombre);
    m_out += QLatin1Char('<');
    m_out += tag;
    m_out += QLatin1Char('>');
    m_out += valor;
    m_out += QLatin1String("</");
    m_out += tag;
    m_out += QLatin1String(">\r\n");
}

// Only the value is escaped; nombre goes out as it is and must be a valid element name.
void ds_mensaje::elemento(const char *nombre, QStringView valor)
{
    const QLatin1String tag(nombre);
    m_out += QLatin1Char('<');
    m_out += tag;
    m_out += QLatin1Char('>');
    appendXmlEscaped(m_out, valor);
    m_out += QLatin1String("</");
    m_out += tag;
    m_out += QLatin1String(">\r\n");
}

// Cleaning comes before escaping, so it works on the stored characters. The temporary string lives
// until elemento returns, which keeps the view valid.
void ds_mensaje::elementoLimpio(const char *nombre, QStringView valor)
{
    elemento(nombre, limpio(valor));
}

void ds_mensaje::verificarContenedores() const
{
    // A message with modification type "M" carries no goods lines, so it has no links to check.
    if (m_ds.tipomodificacion == QLatin1String("M"))
        return;
    // Exactly the links the message writes must name a container of the DS.
    for (int i = 0; i < m_ds.lineas.Count(); ++i) {
        const ds_linea *l = m_ds.lineas.GetItem(i);
        // This test and the one on the link's tipo_reg mirror the skips in mercaderias, which uses
        // the result of doy_item without testing it. Change them in both places together, or a
        // link could reach a null container there.
        if (l->TipoReg.isEmpty())
            continue;
        for (int j = 0; j < l->asociaciones.Count(); ++j) {
            const ds_contenedores_asoc &links = l->asociaciones.getitem(j)->contenedores;
            for (int k = 0; k < links.Count(); ++k) {
                const ds_contenedor_asoc *link = links.getitem(k);
                if (!link->tipo_reg.isEmpty() && !m_ds.contenedores.doy_item(link->numero)) {
                    // Line and association are given counting from 1, the same numbers the message
                    // would carry for them.
                    throw MessageError(QStringLiteral("No se puede escribir el mensaje de la DS %1: la asociaci\u00f3n "
                                                      "%2 de la l\u00ednea %3 nombra el contenedor %4, que la DS ya "
                                                      "no tiene.")
                                           .arg(m_ds.numero)
                                           .arg(j + 1)
                                           .arg(i + 1)
                                           .arg(link->numero)
                                           .toStdString());
                }
            }
        }
    }
}

QString ds_mensaje::escribir(int tipo_decla, const QString &Nro_Decla, const QString &idLugar)
{
    const QString ns = namespaceDae();
    if (ns.isEmpty()) {
        throw MessageError(QStringLiteral("No se puede escribir el mensaje DAE: falta el namespace DAE (clave %1 de la "
                                          "secci\u00f3n [%2] del archivo %3.ini).")
                               .arg(QLatin1String(claveNamespace), QLatin1String(seccionNamespace),
                                    common::programName())
                               .toStdString());
    }
    // Has to come before any number is taken: a message refused here, or for lack of a namespace,
    // uses up neither a send number nor a message number.
    verificarContenedores();

    // Read once, so that the send year and the document's time stamp cannot fall on different
    // sides of a new year.
    const QDateTime ahora = common::now();
    // Every message of an unnumbered DS goes out under a send number of its own.
    if (m_ds.ds == 0) {
        // A DS that already has a number skips this and sends the NroEnv and AnoEnv it holds.
        m_ds.NroEnv = m_fuentes.config.proximo_envio();
        m_ds.AnoEnv = ahora.date().year();
    }

    // An exception in an earlier call may have left half a message in the buffer.
    m_out.clear();
    // About 2,200 characters per goods line with two associations.
    m_out.reserve(2048 + 2200 * qsizetype(m_ds.lineas.Count()) + 300 * qsizetype(m_ds.contenedores.Count()));

    m_out += QLatin1String("<DAE xmlns=\"");
    appendXmlEscaped(m_out, ns);
    m_out += QLatin1String("\">\r\n");
    elementoCrudo("TipoDocumento", D(tipo_decla));
    elemento("IdDocumento", Nro_Decla);
    elementoCrudo("FechaHoraDocumentoElectronico", ahora.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    linea("<CodigoIntercambio>WS_MENSIMP</CodigoIntercambio>");
    // An id already present is sent again; only an empty one draws a new message number. Number 42
    // is appended to idLugar as 0000000042.
    if (m_ds.idtransaccion.isEmpty())
        m_ds.idtransaccion = idLugar + Z(m_fuentes.config.proximo_mensaje(), 10);
    elemento("NroTransaccion", m_ds.idtransaccion);
    linea("<Objeto>");
    elementoCrudo("ANO_ENVIO", R(m_ds.AnoEnv, 4));
    elementoCrudo("NRO_ENVIO", R(m_ds.NroEnv, 25));
    elementoCrudo("ADUANA", Z(m_ds.CodAdu, 3));
    linea("<MODALIDAD>DS</MODALIDAD>");
    elemento("TIPO_OPERACION", m_ds.TpoTmt);
    linea("<TIPO_DOC_TRANSPORTISTA>4</TIPO_DOC_TRANSPORTISTA>");
    elemento("NRO_DOC_TRANSPORTISTA", m_fuentes.transportistas.doy_codigo(m_ds.Transportista));
    // Both totals add the lines whose estado is 0, whereas mercaderias chooses its lines by
    // TipoReg, so the two selections depend on different fields.
    elementoCrudo("CANTIDAD_BULTOS", F(m_ds.doy_total_bultos(), 15, 3));
    elementoCrudo("PESO_BRUTO", F(m_ds.doy_total_peso(), 15, 3));
    // While the DS has no number the letter is "A", whatever TpoRgC holds.
    elemento("TIPO_REGISTRO", m_ds.ds == 0 ? QStringLiteral("A") : m_ds.TpoRgC);
    m_ds.DepDest = common::PadZeros(m_ds.DepDest, 4, true);
    elemento("DEPOSITO_DESTINO", m_ds.DepDest);
    elemento("MANIFIESTO_DESTINO", m_ds.ManDes);
    // The trimmed text is stored back before f is bound to it, so the emptiness test and the cuts
    // below see no stray blanks.
    m_ds.FechaManDes = common::TrimControls(m_ds.FechaManDes);
    const QString &f = m_ds.FechaManDes;
    // Cut by position from yyyyMMdd: "20240315" becomes "15/03/2024". An empty date still writes
    // its element, empty.
    elemento("FECHA_MANIFIESTO_SALIDA",
             f.isEmpty() ? QString() : f.mid(6, 2) + QLatin1Char('/') + f.mid(4, 2) + QLatin1Char('/') + f.left(4));
    elemento("MATRICULA_TRACTOR", common::TrimControls(m_ds.MatTractor));
    elemento("MATRICULA_REMOLQUE", common::TrimControls(m_ds.MatSemi));
    elemento("MATRICULA_ZORRA", common::TrimControls(m_ds.MatZorra));
    destino();
    if (m_ds.TpoTmt == QLatin1String("S"))
        elementoCrudo("VIA_TRANSPORTE", D(m_ds.viaTransporte));
    // Looked up again for each message, replacing the address the header held; without one the
    // element is left out.
    m_ds.correo = m_fuentes.declarantes.doyCorreo(m_ds.NombreDcl);
    if (!m_ds.correo.isEmpty())
        elemento("CORREO_NOTIFICACION", m_ds.correo);
    if (!m_ds.tipomodificacion.isEmpty())
        elemento("TIPO_MODIFICACION", m_ds.tipomodificacion);
    // Type "M" sends the header fields alone. Type "E" does send lines and documents, but
    // contenedores then writes an empty list.
    if (m_ds.tipomodificacion != QLatin1String("M")) {
        mercaderias();
        contenedores();
        documentos();
    }
    linea("</Objeto>");
    linea("</DAE>");
    // Hands the text over without copying it and leaves m_out empty.
    return std::exchange(m_out, QString());
}

void ds_mensaje::destino()
{
    consignatario &c = m_fuentes.consignatarios;
    // cargo fills the shared consignatario object, whose fields are read only when it succeeds. On
    // failure the four elements are still written, empty.
    if (!c.cargo(m_ds.empresa_destinataria)) {
        linea("<TDOC_DESTINO></TDOC_DESTINO>");
        linea("<NDOC_DESTINO></NDOC_DESTINO>");
        linea("<NOMBRE_DESTINO></NOMBRE_DESTINO>");
        linea("<DIR_DESTINO></DIR_DESTINO>");
        return;
    }
    elementoCrudo("TDOC_DESTINO", D(c.TipoDocumento));
    elemento("NDOC_DESTINO", c.NumeroDocumento);
    // For document type 4 the name and address go out empty even if the record has them.
    if (c.TipoDocumento == 4) {
        linea("<NOMBRE_DESTINO></NOMBRE_DESTINO>");
        linea("<DIR_DESTINO></DIR_DESTINO>");
    } else {
        elemento("NOMBRE_DESTINO", c.nombre);
        elemento("DIR_DESTINO", c.direccion);
    }
}

void ds_mensaje::mercaderias()
{
    const bool conPaisDestino = m_ds.TpoTmt == QLatin1String("R") || m_ds.TpoTmt == QLatin1String("T");
    linea("<LINEAS>");
    // p counts skipped lines too, so a line keeps its position as its number: if the second of
    // three has no TipoReg, 0001 and 0003 are written.
    for (int p = 1; p <= m_ds.lineas.Count(); ++p) {
        const ds_linea *l = m_ds.lineas.GetItem(p - 1);
        if (l->TipoReg.isEmpty())
            continue;
        // Worked out once per line and applied to its associations below, whose packages and
        // weight then go out as 0. The line's own quantities are not affected.
        const bool baja = l->todosLosContenedoresDeBaja();
        linea("<LINEA>");
        elementoCrudo("NRO_LINEA", Z(p, 4));
        elemento("PUERTO_EMBARQUE", l->PuerEmb);
        elemento("PUERTO_DESTINO", l->PuerDestino);
        elementoLimpio("MARCAS_NUMEROS", l->Marcas);
        elementoLimpio("MERCADERIA", l->Descripcion);
        elemento("TIPO_BULTO", l->TpoBul);
        elementoCrudo("CANTIDAD_BULTOS", F(l->CntBul, 15, 3));
        elementoCrudo("PESO_BRUTO", F(l->PesBru, 15, 3));
        elementoCrudo("TIPO_DOC_CONSIGNATARIO", R(l->DTDCons, 3));
        elemento("NRO_DOC_CONSIGNATARIO", l->NDCons);
        elementoLimpio("NOMBRE_CONSIGNATARIO", l->NbCons);
        elemento("TIPO_REGISTRO", l->TipoReg);
        elemento("YMDDPARARA", l->ncm);
        // Currency and value go together: with a value of zero or less neither element is written.
        if (l->valor > 0) {
            elementoCrudo("MONEDA_FACTURA", Z(l->moneda, 3));
            elementoCrudo("VALOR_FACTURA", F(l->valor, 13, 2));
        }
        if (!conPaisDestino) {
            linea("<PAIS_DESTINO></PAIS_DESTINO>");
            linea("<PUERTO_DESCARGA></PUERTO_DESCARGA>");
        } else {
            // For operations "R" and "T" a missing country leaves the element out, while for the
            // others it is written empty.
            if (l->PaisDestino > 0)
                elementoCrudo("PAIS_DESTINO", Z(l->PaisDestino, 3));
            elemento("PUERTO_DESCARGA", l->PuerDescarga);
        }

        linea("<ASOCIACIONES>");
        for (int q = 1; q <= l->asociaciones.Count(); ++q) {
            const ds_asociacion *a = l->asociaciones.getitem(q - 1);
            linea("<ASOCIACION>");
            elementoCrudo("NRO_ASOCIACION", Z(q, 2));
            elemento("TIPO_REGISTRO", a->tipo_reg);
            // Both branches write the same eleven elements in the same order, and those that do
            // not apply go out empty or, for the conocimiento line, as 000. Type 1 identifies the
            // goods by deposit and stock entry, any other type by manifest and conocimiento. An
            // element added to one branch needs its counterpart in the other.
            if (a->tipo == 1) {
                linea("<DOC_CARGA>32</DOC_CARGA>");
                linea("<TIPO_TRANSPORTE></TIPO_TRANSPORTE>");
                linea("<TIPO_MANIFIESTO></TIPO_MANIFIESTO>");
                linea("<MANIFIESTO></MANIFIESTO>");
                linea("<RECINTO></RECINTO>");
                linea("<FECHA_ARRIBO></FECHA_ARRIBO>");
                linea("<CONOCIMIENTO></CONOCIMIENTO>");
                linea("<LINEA_CONOCIMIENTO>000</LINEA_CONOCIMIENTO>");
                elemento("DEPOSITO", a->cod_depo);
                elementoCrudo("ANO_MOV_ENTRADA", R(a->ano_mov, 4));
                elementoCrudo("NRO_MOV_ENTRADA", F(a->nro_stock, 15, 0));
            } else {
                linea("<DOC_CARGA>30</DOC_CARGA>");
                elementoCrudo("TIPO_TRANSPORTE", R(a->tipo_transporte, 3));
                elementoCrudo("TIPO_MANIFIESTO", R(a->tipo_manifiesto, 1));
                elemento("MANIFIESTO", a->numero_manif);
                elemento("RECINTO", a->cod_recinto);
                elemento("FECHA_ARRIBO", a->arribo);
                elemento("CONOCIMIENTO", a->numero_conoc);
                elementoCrudo("LINEA_CONOCIMIENTO", R(a->numero_linea, 4));
                linea("<DEPOSITO></DEPOSITO>");
                linea("<ANO_MOV_ENTRADA></ANO_MOV_ENTRADA>");
                linea("<NRO_MOV_ENTRADA></NRO_MOV_ENTRADA>");
            }
            if (baja) {
                linea("<CANTIDAD_BULTOS>0</CANTIDAD_BULTOS>");
                linea("<PESO_BRUTO>0</PESO_BRUTO>");
            } else {
                elementoCrudo("CANTIDAD_BULTOS", F(a->cant_bultos, 15, 3));
                elementoCrudo("PESO_BRUTO", F(a->bruto, 15, 3));
            }
            const ds_contenedores_asoc &links = a->contenedores;
            if (links.Count() == 0) {
                linea("<CONTENEDOR_ASOCIACION></CONTENEDOR_ASOCIACION>");
            } else {
                linea("<CONTENEDOR_ASOCIACION>");
                for (int k = 0; k < links.Count(); ++k) {
                    const ds_contenedor_asoc *link = links.getitem(k);
                    // Skipped links write nothing, but the enclosing element stays, so an
                    // association whose links are all skipped has it with no entries.
                    if (link->tipo_reg.isEmpty())
                        continue;
                    linea("<CONT_ASOC>");
                    // Checked before anything was written: the container is there.
                    elemento("CONTENEDOR", m_ds.contenedores.doy_item(link->numero)->Numero);
                    // Only a removal is marked; for any other letter the element is absent.
                    if (link->tipo_reg == QLatin1String("B"))
                        linea("<TIPO_REGISTRO>B</TIPO_REGISTRO>");
                    linea("</CONT_ASOC>");
                }
                linea("</CONTENEDOR_ASOCIACION>");
            }
            linea("</ASOCIACION>");
        }
        linea("</ASOCIACIONES>");
        linea("</LINEA>");
    }
    linea("</LINEAS>");
}

void ds_mensaje::contenedores()
{
    linea("<CONTENEDORES>");
    // The outer element is written in either case, so type "E" yields an empty container list.
    if (m_ds.tipomodificacion != QLatin1String("E")) {
        for (int i = 0; i < m_ds.contenedores.Count(); ++i) {
            const ds_contenedor *k = m_ds.contenedores.GetItem(i);
            if (k->tipo_reg.isEmpty())
                continue;
            linea("<CONTENEDOR>");
            elemento("CONTENEDORID", k->Numero);
            elemento("TAMANO_CONTENEDOR", k->Tamano);
            // The letter sent is the header's; the container's own tipo_reg only decides whether
            // it is listed.
            elemento("TIPO_REGISTRO", m_ds.TpoRgC);
            linea("<PRECINTOS>");
            for (int j = 0; j < k->precintos.Count(); ++j) {
                linea("<PRECINTO>");
                elemento("PRECINTOID", common::NormalizeSealId(k->precintos.getitem(j)->precinto, QString()));
                linea("</PRECINTO>");
            }
            linea("</PRECINTOS>");
            linea("</CONTENEDOR>");
        }
    }
    linea("</CONTENEDORES>");
}

void ds_mensaje::documentos()
{
    linea("<DOCUMENTOS>");
    for (int i = 0; i < m_ds.documentos.Count(); ++i) {
        const ds_documento *d = m_ds.documentos.getitem(i);
        linea("<DOCUMENTO>");
        // The number is the one stored in the document, not its place in the list, and no document
        // is skipped, even with an empty TipoReg.
        elementoCrudo("YMDDDNLIN", Z(d->linea, 3));
        elemento("YMDDDCDOC", d->CodigoDocumento);
        elemento("YMDDDNDOC", d->NumeroDocumento);
        elementoCrudo("YMDDDIMAID", D(d->NumeroImagen));
        elemento("YMDDTPORGD", d->TipoReg);
        linea("</DOCUMENTO>");
    }
    linea("</DOCUMENTOS>");
}

QString ds_cabezal::DAE_Ms(int tipo_decla, const QString &Nro_Decla, const QString &idLugar,
                           const ds_mensaje_fuentes &fuentes)
{
    // The writer lives for this one call, so its buffer is not shared between messages. A
    // MessageError from escribir passes on to the caller.
    return ds_mensaje(*this, fuentes).escribir(tipo_decla, Nro_Decla, idLugar);
}

} // namespace norva::model
