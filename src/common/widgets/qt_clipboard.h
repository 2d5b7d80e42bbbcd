#pragma once

#include <common/desktop_services.h>

namespace norva::common {

// The desktop's clipboard.
class QtClipboard : public Clipboard
{
public:
    QString text() const override;
    void setText(const QString &text) override;
};

} // namespace norva::common
