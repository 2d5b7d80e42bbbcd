// The program itself, started as a user starts it, that reports its first
// drawn main window to the start benchmark and then ends. Messages go to
// standard error instead of boxes, so no start waits for a click.
#include "primer_dibujo.h"

#include <common/db/odbc_ini.h>
#include <common/presenter.h>
#include <common/widgets/guarded_application.h>
#include <common/widgets/qt_clipboard.h>
#include <common/widgets/qt_pass_phrase_prompt.h>
#include <ui/posting_cursor.h>
#include <ui/startup.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

class PresentadorEnConsola : public norva::common::MessagePresenter
{
public:
    void showError(const QString &msg) override { std::fprintf(stderr, "error: %s\n", qPrintable(msg)); }
    void showInfo(const QString &msg) override { std::fprintf(stderr, "info: %s\n", qPrintable(msg)); }
    bool askConfirm(const QString &msg) override
    {
        std::fprintf(stderr, "confirm (no): %s\n", qPrintable(msg));
        return false;
    }
    void showSystemError(const QString &form, const QString &description, const QString &errorText,
                         const QString &) override
    {
        std::fprintf(stderr, "system error in %s: %s: %s\n", qPrintable(form), qPrintable(description),
                     qPrintable(errorText));
    }
};

} // namespace

int main(int argc, char **argv)
{
    norva::common::pinUserOdbcIni();
    norva::common::GuardedApplication app(argc, argv);
    auto bibliotecas = norva::ui::arrancoBibliotecas();
    norva::bench::PrimerDibujo aviso;
    app.installEventFilter(&aviso);
    norva::common::setPresenter(std::make_shared<PresentadorEnConsola>());
    norva::common::setClipboard(std::make_shared<norva::common::QtClipboard>());
    norva::common::setPassPhrasePrompt(std::make_shared<norva::common::QtPassPhrasePrompt>());
    norva::exchange::setPostingCursor(std::make_shared<norva::ui::SizeAllCursor>());
    return norva::ui::runProgram(app.arguments().mid(1), std::move(bibliotecas));
}
