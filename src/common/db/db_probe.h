#pragma once

namespace norva::common {

class TKorQuery;

// Opens the query's statement and closes it again. False only when the
// statement names a table, column or index that the database lacks; every
// other failure (a lost connection first of all) raises. Run it outside a
// transaction: a failed statement ends a PostgreSQL one.
bool probe(TKorQuery &q);

} // namespace norva::common
