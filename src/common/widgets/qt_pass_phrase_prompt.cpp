/*
 * Asks for the pass phrase in a modal input dialog over the active window, with the notice, if
 * there is one, on a line above the label.
 */
#include "qt_pass_phrase_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace norva::common {

std::optional<QString> QtPassPhrasePrompt::askPassPhrase(const QString &certificateName, const QString &notice)
{
    bool ok = false;
    QString label = QStringLiteral("Clave del certificado %1:").arg(certificateName);
    if (!notice.isEmpty())
        label = notice + u'\n' + label;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Certificado"), label,
                                               QLineEdit::Password, QString(), &ok);
    // Cancelling gives no value, while confirming an empty field gives an empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace norva::common
