#include "qt_pass_phrase_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace norva::common {

std::optional<QString> QtPassPhrasePrompt::askPassPhrase(const QString &certificateName)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Certificado"),
                                               QStringLiteral("Clave del certificado %1:").arg(certificateName),
                                               QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace norva::common
