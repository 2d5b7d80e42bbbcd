#pragma once

#include <QString>

namespace norva::exchange {

// Exchange settings: the external signer and the customs account handed to
// the relay. Nothing fills them in this program; they stay at these values.
class ds_configuracion
{
public:
    bool usar_firmador_externo = false;
    int Id_firmador_externo = 0;
    QString Addr_firmador_externo;
    QString userdna;
    QString passdna;
};

} // namespace norva::exchange
