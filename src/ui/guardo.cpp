/*
 * Turns a told DbError into false plus its message, and lets everything else propagate.
 */
#include "guardo.h"

#include <common/db/db_error.h>
#include <common/presenter.h>

namespace norva::ui {

bool guardo(const std::function<void()> &trabajo, QString *palabras)
{
    try {
        trabajo();
        return true;
    } catch (const common::DbError &e) {
        // A bare throw passes the original exception on unchanged.
        if (!e.isTold())
            throw;
        if (palabras)
            *palabras = e.message();
        else
            common::ShowError(e.message());
        return false;
    }
}

} // namespace norva::ui
