#pragma once

#include <memory>

class QDialog;

namespace norva::ui {

// How a command shows a modal dialog. The program runs exec(); a test installs
// a runner that acts on the dialog and returns its result, so nested dialogs
// run offscreen without timers.
class ModalRunner
{
public:
    virtual ~ModalRunner() = default;
    // The dialog's result (QDialog::Accepted or Rejected, or a done() code).
    virtual int run(QDialog &dialog) = 0;
};

// Every modal dialog a command opens goes through here.
int runModal(QDialog &dialog);

// Installs runner and returns the one installed before (nullptr for exec());
// nullptr goes back to exec().
std::shared_ptr<ModalRunner> setModalRunner(std::shared_ptr<ModalRunner> runner);

} // namespace norva::ui
