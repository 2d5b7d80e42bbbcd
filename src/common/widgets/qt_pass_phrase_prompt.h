#pragma once

#include <common/desktop_services.h>

namespace norva::common {

// Asks for a certificate's pass phrase in a password field.
class QtPassPhrasePrompt : public PassPhrasePrompt
{
public:
    std::optional<QString> askPassPhrase(const QString &certificateName, const QString &notice) override;
};

} // namespace norva::common
