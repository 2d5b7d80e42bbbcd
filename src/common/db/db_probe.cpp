/*
 * Opens a query to learn whether the objects it names exist, turning only a missing-object failure
 * into false.
 */
#include "db_probe.h"

#include "db_error.h"
#include "kor_query.h"

namespace norva::common {

bool probe(TKorQuery &q)
{
    try {
        q.Open();
        q.Close();
        return true;
    } catch (const DbError &e) {
        q.Close();
        if (!e.isMissingObject())
            throw;
        return false;
    }
}

} // namespace norva::common
