/*
 * Removes COTIOPERATIVAS rows matching both kind and code on a query the caller lends, so a result
 * open there is lost.
 */
#include "cotioperativas.h"

#include "../ds_sql.h"

namespace norva::model {

using namespace detail;

void elimino_cotioperativa(common::TKorQuery &cons, int tipo_operativa, int codigo)
{
    execStatement(cons, {"delete from COTIOPERATIVAS", "Where tipo_operativa=:tipo", "And codigo=:codigo"},
                  {{"tipo", tipo_operativa}, {"codigo", codigo}});
    cons.Close();
}

} // namespace norva::model
