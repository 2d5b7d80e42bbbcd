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

} // namespace norva::exchange
