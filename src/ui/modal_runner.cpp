/*
 * Keeps one replaceable runner for the whole program and sends every runModal call to it, with
 * ExecRunner as the default.
 */
#include "modal_runner.h"

#include <common/slot.h>

#include <QDialog>

namespace norva::ui {

namespace {

class ExecRunner : public ModalRunner
{
public:
    int run(QDialog &dialog) override { return dialog.exec(); }
};

common::Slot<ModalRunner, ExecRunner> &slot()
{
    // Built on first use, then shared by all calls.
    static common::Slot<ModalRunner, ExecRunner> s;
    return s;
}

} // namespace

int runModal(QDialog &dialog)
{
    return slot().get().run(dialog);
}

std::shared_ptr<ModalRunner> setModalRunner(std::shared_ptr<ModalRunner> runner)
{
    return slot().set(std::move(runner));
}

} // namespace norva::ui
