#include "guardo.h"

#include <common/db/db_error.h>
#include <common/presenter.h>

namespace norva::ui {

bool guardo(const std::function<void()> &escritura)
{
    try {
        escritura();
        return true;
    } catch (const common::DbError &e) {
        common::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace norva::ui
