#pragma once

#include "exchange_errors.h"

#include <QString>

#include <memory>

namespace norva::exchange {

// Default addresses of the two SOAP signing services: deployment settings of
// section CONEXION ("GetFirmaDefaultAddress", "FirmaDefaultAddress").
QString GetFirmaDefaultAddress();
QString FirmaDefaultAddress();

// SOAP 1.1, RPC style, SOAP encoding.
class IGetFirmaPortType
{
public:
    explicit IGetFirmaPortType(const QString &endpoint);
    QString firmarArchivo(const QString &inputFile);
    QString Crear_Parametros(const QString &inputFile, const QString &password);
    const QString &endpoint() const { return m_endpoint; }

private:
    QString m_endpoint;
};

// SOAP 1.1, document style, literal.
class FirmaPortType
{
public:
    explicit FirmaPortType(const QString &endpoint);
    QString decirHola(const QString &nombre);
    QString firmarArchivo(const QString &inputFile);
    const QString &endpoint() const { return m_endpoint; }

private:
    QString m_endpoint;
};

// Callers of the services at Addr, or at their default endpoints when empty.
std::unique_ptr<IGetFirmaPortType> ClienteGetFirma(const QString &Addr);
std::unique_ptr<FirmaPortType> ClienteFirma(const QString &Addr);
// With UseWSDL, Addr (or the service's default WSDL document when empty) is
// a WSDL document, over http(s) or a local file, whose port of the service
// names the endpoint; without it, as above. Throws SoapError when the
// document cannot be read or names no endpoint for that port.
std::unique_ptr<IGetFirmaPortType> ClienteGetFirma(bool UseWSDL, const QString &Addr);
std::unique_ptr<FirmaPortType> ClienteFirma(bool UseWSDL, const QString &Addr);

// The default WSDL document of the second service: temp/correo.xml in the
// temporary folder.
QString FirmaDefaultWsdl();

// The soap:address location of port in service of the WSDL document at location.
QString EndpointFromWsdl(const QString &location, const QString &service, const QString &port);

} // namespace norva::exchange
