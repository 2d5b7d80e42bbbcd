/*
 * Rewrites typed text in capitals from a textEdited handler; setText does not emit that signal, so
 * the rewrite cannot trigger itself.
 */
#include "master_widgets.h"

#include <QLineEdit>

namespace norva::ui::master {

void enMayusculas(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &texto) {
        const QString mayusculas = texto.toUpper();
        if (mayusculas == texto)
            return;
        // setText moves the cursor to the end, so its position is taken first.
        const int cursor = edit->cursorPosition();
        edit->setText(mayusculas);
        edit->setCursorPosition(cursor);
    });
}

} // namespace norva::ui::master
