/*
 * Sends text to two SOAP signing services and hands back the text of their answer. A factory picks
 * the endpoint, either from a given or configured address or by reading a WSDL document, and
 * builds a client object that keeps only that endpoint. Each operation on the client wraps its
 * parameters in an envelope, in the RPC style for one service and the document style for the
 * other, and both styles meet in one function that posts and unpacks. Failures found here are
 * thrown as SoapError.
 */
#include "signing_services.h"

#include <common/folders.h>
#include <common/http/https_client.h>
#include <common/settings.h>
#include <common/xml/xml_doc.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>

#include <QFile>
#include <QList>
#include <QPair>
#include <QUrl>

namespace norva::exchange {

namespace {

// Answers are recognised by this URI, whatever prefix they use. envelopeStart spells the same URI
// out in its literal, so the two must change together.
const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kGetFirmaNs = QStringLiteral("urn:GetFirmaPortTypeIntf-IGetFirmaPortType");
const QString kFirmaNs = QStringLiteral("http://src");
const QString kWsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
// A WSDL document is a few kilobytes.
constexpr qint64 kMaxWsdl = 1024 * 1024;

// Takes a web address, a file URL or a plain path. A path such as C:/x.xml parses as a URL with
// scheme "c", so anything other than http or https falls through to the file branch.
QByteArray readWsdl(const QString &location)
{
    const QUrl url(location);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        common::THttpsClient client;
        QByteArray octets;
        client.Get(location, octets);
        if (client.httpRes != 200)
            throw SoapError(("WSDL document " + location + ": status " + QString::number(client.httpRes) + u' '
                             + client.errorText())
                                .trimmed()
                                .toStdString());
        return octets;
    }
    QFile file(url.isLocalFile() ? url.toLocalFile() : location);
    if (!file.open(QIODevice::ReadOnly))
        throw SoapError(("WSDL document " + location + ": " + file.errorString()).toStdString());
    // Asking for one byte beyond the limit tells a file of exactly 1048576 bytes, which passes,
    // from a longer one, which yields 1048577 and is refused without being read whole.
    QByteArray octets = file.read(kMaxWsdl + 1);
    if (octets.size() > kMaxWsdl)
        throw SoapError(("WSDL document " + location + " is too large").toStdString());
    return octets;
}

// The child elements of node in the namespace with that local name.
QList<const xmlNode *> children(const xmlNode *node, const QString &ns, const char *name)
{
    // An empty ns matches any namespace, and a null node gives an empty list. The pointers still
    // belong to the document, so it must outlive the list.
    QList<const xmlNode *> found;
    for (const xmlNode *child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name)
            && (ns.isEmpty() || common::XmlNamespaceUri(child) == ns))
            found << child;
    return found;
}

QString attribute(const xmlNode *node, const char *name)
{
    // libxml2 returns an allocated copy here, or null when there is no such attribute without a
    // namespace. The QString is made before the copy is freed.
    xmlChar *value = xmlGetNoNsProp(node, BAD_CAST name);
    const QString text = common::fromXmlChar(value);
    xmlFree(value);
    return text;
}

using Parameters = QList<QPair<QString, QString>>;

// Posts one envelope and returns the text of the result element; a fault,
// an error status or no answer throws SoapError.
QString call(const QString &endpoint, const QString &action, const QString &envelope)
{
    common::THttpsClient client;
    // SOAP 1.1 wants the action header's value in double quotes, so they are part of the string.
    client.SoapAction = u'"' + action + u'"';
    client.ContentType = QStringLiteral("text/xml; charset=utf-8");
    client.Post(endpoint, envelope.toUtf8());
    const QString where = endpoint.isEmpty() ? QStringLiteral("(no address)") : endpoint;
    // Status 0 is taken as no HTTP answer at all, so there is no body worth parsing and the
    // client's own error text is reported.
    if (client.httpRes == 0)
        throw SoapError(("no answer from " + where + ": " + client.errorText()).toStdString());

    common::XmlDocPtr doc;
    try {
        doc = common::parseXml(client.OutputStream(), QStringLiteral("SOAP answer"));
    } catch (const common::XmlError &e) {
        // The status is kept in the message because an answer that isn't XML is often a plain
        // error page, where the code says more than the parser does.
        throw SoapError(("status " + QString::number(client.httpRes) + " from " + where + ": "
                         + QString::fromUtf8(e.what()))
                            .toStdString());
    }
    // A root outside the envelope namespace leaves body null, so an unrelated XML page is not
    // searched for a Body.
    const xmlNode *root = common::XmlRootElement(doc.get());
    const xmlNode *body = common::XmlNamespaceUri(root) == kEnvelopeNs
                              ? common::XmlFindChild(root, QStringLiteral("Body"))
                              : nullptr;
    // Faults are looked for before the status is judged: SOAP 1.1 sends them with status 500, and
    // the check below would otherwise hide the service's own code and text.
    if (const xmlNode *fault = common::XmlFindChild(body, QStringLiteral("Fault"))) {
        const QString code = common::XmlChildText(fault, QStringLiteral("faultcode"));
        const QString text = common::XmlChildText(fault, QStringLiteral("faultstring"));
        throw SoapError(("SOAP fault from " + where + ": " + code + u' ' + text).trimmed().toStdString());
    }
    // The first element in Body is the response wrapper and its first child holds the value. Both
    // are taken by position, so neither name is checked.
    const xmlNode *result = common::XmlFirstChildElement(body);
    if (client.httpRes != 200 || !result)
        throw SoapError(("status " + QString::number(client.httpRes) + " from " + where
                         + " without a SOAP answer")
                            .toStdString());
    // The signed document, as the service's text: not trimmed.
    return common::XmlNodeText(common::XmlFirstChildElement(result));
}

// Leaves Envelope open; the caller must add Body and both closing tags. The xsd and xsi prefixes
// declared here are needed by the typed parameters of rpcEncodedCall.
QString envelopeStart()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">");
}

QString rpcEncodedCall(const QString &endpoint, const QString &operation, const Parameters &parameters)
{
    QString envelope = envelopeStart()
                       + QStringLiteral("<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                                        "<NS1:%1 xmlns:NS1=\"%2\">")
                             .arg(operation, kGetFirmaNs);
    // Name and value go through one arg() call, so a "%1" inside the value is not replaced in
    // turn. Escaping lets a whole XML document travel as plain text within the element.
    for (const auto &[name, value] : parameters)
        envelope += QStringLiteral("<%1 xsi:type=\"xsd:string\">%2</%1>").arg(name, value.toHtmlEscaped());
    envelope += QStringLiteral("</NS1:%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(operation);
    // For firmarArchivo the action becomes
    // urn:GetFirmaPortTypeIntf-IGetFirmaPortType#firmarArchivo.
    return call(endpoint, kGetFirmaNs + u'#' + operation, envelope);
}

// Unlike the RPC form, the operation declares a default namespace, which the unprefixed parameters
// inherit, and no xsi:type is written.
QString documentLiteralCall(const QString &endpoint, const QString &operation, const Parameters &parameters)
{
    QString envelope = envelopeStart()
                       + QStringLiteral("<SOAP-ENV:Body><%1 xmlns=\"%2\">").arg(operation, kFirmaNs);
    for (const auto &[name, value] : parameters)
        envelope += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    envelope += QStringLiteral("</%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(operation);
    return call(endpoint, QStringLiteral("urn:") + operation, envelope);
}

} // namespace

// Walks service, port and address in document order and returns the first address that isn't
// blank. Services are sought only directly under the root, so imported documents are not followed.
// Names must match exactly, including case.
QString EndpointFromWsdl(const QString &location, const QString &service, const QString &port)
{
    common::XmlDocPtr doc;
    try {
        doc = common::parseXml(readWsdl(location), QStringLiteral("WSDL document"));
    } catch (const common::XmlError &e) {
        // Parse errors become SoapError, the type readWsdl throws too.
        throw SoapError(e.what());
    }
    const xmlNode *definitions = common::XmlRootElement(doc.get());
    for (const xmlNode *serviceNode : children(definitions, kWsdlNs, "service")) {
        if (attribute(serviceNode, "name") != service)
            continue;
        for (const xmlNode *portNode : children(serviceNode, kWsdlNs, "port")) {
            if (attribute(portNode, "name") != port)
                continue;
            // soap:address or soap12:address: any namespace.
            for (const xmlNode *address : children(portNode, QString(), "address")) {
                const QString endpoint = attribute(address, "location").trimmed();
                if (!endpoint.isEmpty())
                    return endpoint;
            }
        }
    }
    throw SoapError(("WSDL document " + location + " names no address for port " + port + " of " + service)
                        .toStdString());
}

// A file on disk, so the default WSDL route of this service does not use the configured address,
// whereas ClienteGetFirma builds its default from the setting.
QString FirmaDefaultWsdl()
{
    return common::TempFolder() + QStringLiteral("/temp/correo.xml");
}

// Addr changes meaning with UseWSDL: the WSDL's location when true, the service endpoint itself
// when false. With true the WSDL is read at once, so creating the client can already throw
// SoapError.
std::unique_ptr<IGetFirmaPortType> ClienteGetFirma(bool UseWSDL, const QString &Addr)
{
    if (!UseWSDL)
        return ClienteGetFirma(Addr);
    const QString wsdl =
        Addr.isEmpty() ? GetFirmaDefaultAddress() + QStringLiteral("/ws2/firmador.exe/wsdl/IGetFirmaPortType") : Addr;
    return std::make_unique<IGetFirmaPortType>(
        EndpointFromWsdl(wsdl, QStringLiteral("IGetFirmaPortTypeservice"), QStringLiteral("IGetFirmaPortTypePort")));
}

std::unique_ptr<FirmaPortType> ClienteFirma(bool UseWSDL, const QString &Addr)
{
    if (!UseWSDL)
        return ClienteFirma(Addr);
    return std::make_unique<FirmaPortType>(EndpointFromWsdl(Addr.isEmpty() ? FirmaDefaultWsdl() : Addr,
                                                            QStringLiteral("Firma"),
                                                            QStringLiteral("FirmaHttpSoap11Endpoint")));
}

// The callers append a path that begins with a slash, so the setting should hold scheme and host
// without a trailing one.
QString GetFirmaDefaultAddress()
{
    return common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("GetFirmaDefaultAddress"));
}

QString FirmaDefaultAddress()
{
    return common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("FirmaDefaultAddress"));
}

IGetFirmaPortType::IGetFirmaPortType(const QString &endpoint)
    : m_endpoint(endpoint)
{
}

// The argument is sent as the text it is; no file of that name is opened here.
QString IGetFirmaPortType::firmarArchivo(const QString &inputFile)
{
    return rpcEncodedCall(m_endpoint, QStringLiteral("firmarArchivo"), {{QStringLiteral("inputFile"), inputFile}});
}

// Parameters are written in the order listed, inputFile before password.
QString IGetFirmaPortType::Crear_Parametros(const QString &inputFile, const QString &password)
{
    return rpcEncodedCall(m_endpoint, QStringLiteral("Crear_Parametros"),
                          {{QStringLiteral("inputFile"), inputFile}, {QStringLiteral("password"), password}});
}

FirmaPortType::FirmaPortType(const QString &endpoint)
    : m_endpoint(endpoint)
{
}

QString FirmaPortType::decirHola(const QString &nombre)
{
    return documentLiteralCall(m_endpoint, QStringLiteral("decirHola"), {{QStringLiteral("nombre"), nombre}});
}

QString FirmaPortType::firmarArchivo(const QString &inputFile)
{
    return documentLiteralCall(m_endpoint, QStringLiteral("firmarArchivo"),
                               {{QStringLiteral("inputFile"), inputFile}});
}

// Nothing is contacted here; a wrong address shows only when an operation is called.
std::unique_ptr<IGetFirmaPortType> ClienteGetFirma(const QString &Addr)
{
    return std::make_unique<IGetFirmaPortType>(
        Addr.isEmpty() ? GetFirmaDefaultAddress() + QStringLiteral("/ws2/firmador.exe/soap/IGetFirmaPortType") : Addr);
}

// The configured base is used only when Addr is empty; otherwise Addr must be the complete
// endpoint, since no path is added to it.
std::unique_ptr<FirmaPortType> ClienteFirma(const QString &Addr)
{
    return std::make_unique<FirmaPortType>(
        Addr.isEmpty() ? FirmaDefaultAddress() + QStringLiteral("/firmador/services/Firma.FirmaHttpSoap11Endpoint/")
                       : Addr);
}

} // namespace norva::exchange
