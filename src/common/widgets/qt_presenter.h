#pragma once

#include <common/presenter.h>

namespace norva::common {

// The program's presenter: Qt message boxes and the system-error window.
class QtPresenter : public MessagePresenter
{
public:
    void showError(const QString &msg) override;
    void showInfo(const QString &msg) override;
    bool askConfirm(const QString &msg) override;
    void showSystemError(const QString &form, const QString &description,
                         const QString &errorText, const QString &other) override;
};

} // namespace norva::common
