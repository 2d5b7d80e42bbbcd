#pragma once

#include <ui/modal_runner.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace norva::test {

// A scripted modal runner: each dialog a command runs is shown (offscreen),
// handed to the next step of the script, and its result is what the step left
// (accept(), reject() or done()). A dialog no step is left for is rejected
// and recorded as unexpected.
class ModalScript : public ui::ModalRunner
{
public:
    using Paso = std::function<void(QDialog &)>;

    // Queues the step for the next dialog.
    ModalScript &then(Paso paso);
    // Shortcuts: the next dialog is accepted or rejected as it stands.
    ModalScript &thenAccept();
    ModalScript &thenReject();

    int run(QDialog &dialog) override;

    // Object names of the dialogs run so far, in order.
    const QStringList &shown() const { return m_shown; }
    int pending() const { return int(m_pasos.size()); }
    int unexpected() const { return m_unexpected; }

private:
    QList<Paso> m_pasos;
    QStringList m_shown;
    int m_unexpected = 0;
};

// Installs a script for the life of the object.
class ScopedModalScript
{
public:
    ScopedModalScript();
    ~ScopedModalScript();
    ScopedModalScript(const ScopedModalScript &) = delete;
    ScopedModalScript &operator=(const ScopedModalScript &) = delete;

    ModalScript &operator*() { return *m_script; }
    ModalScript *operator->() { return m_script.get(); }

private:
    std::shared_ptr<ModalScript> m_script;
    std::shared_ptr<ui::ModalRunner> m_previous;
};

} // namespace norva::test
