/*
 * Hands queued steps to the dialogs that commands run, first step to first dialog, while a scoped
 * guard installs the script as modal runner and puts the previous one back at the end.
 */
#include "modal_script.h"

#include <QApplication>

namespace norva::test {

ModalScript &ModalScript::then(Paso paso)
{
    m_pasos.append(std::move(paso));
    return *this;
}

ModalScript &ModalScript::thenAccept()
{
    return then([](QDialog &d) { d.accept(); });
}

ModalScript &ModalScript::thenReject()
{
    return then([](QDialog &d) { d.reject(); });
}

int ModalScript::run(QDialog &dialog)
{
    m_shown.append(dialog.objectName());
    if (m_pasos.isEmpty()) {
        ++m_unexpected;
        return QDialog::Rejected;
    }
    // The step leaves the queue before it runs, so a further dialog opened inside it gets the step
    // after it.
    const Paso paso = m_pasos.takeFirst();
    // Shown as exec() would, so focus and visibility behave as for a user.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    paso(dialog);
    const int result = dialog.result();
    dialog.hide();
    return result;
}

ScopedModalScript::ScopedModalScript()
    : m_script(std::make_shared<ModalScript>())
    , m_previous(ui::setModalRunner(m_script))
{
}

ScopedModalScript::~ScopedModalScript()
{
    ui::setModalRunner(m_previous);
}

} // namespace norva::test
