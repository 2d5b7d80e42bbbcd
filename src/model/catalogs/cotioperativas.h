#pragma once

#include <common/db/kor_query.h>

namespace norva::model {

// Deletes the COTIOPERATIVAS rows of one operative kind and code through the
// query of the object that holds it, and closes that query.
void elimino_cotioperativa(common::TKorQuery &cons, int tipo_operativa, int codigo);

} // namespace norva::model
