#include "master_widgets.h"

#include <common/presenter.h>

#include <QDialog>
#include <QLineEdit>

namespace norva::ui::master {

void en_mayusculas(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &texto) {
        const QString mayusculas = texto.toUpper();
        if (mayusculas == texto)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(mayusculas);
        edit->setCursorPosition(cursor);
    });
}

bool aplico(QDialog &dialog, const std::optional<Rechazo> &rechazo)
{
    if (!rechazo)
        return true;
    common::ShowError(rechazo->mensaje);
    if (QWidget *foco = dialog.findChild<QWidget *>(rechazo->foco))
        foco->setFocus();
    return false;
}

} // namespace norva::ui::master
