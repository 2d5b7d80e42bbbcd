#include <common/db/odbc_ini.h>
#include <common/desktop_services.h>
#include <common/presenter.h>
#include <common/widgets/guarded_application.h>
#include <common/widgets/qt_clipboard.h>
#include <common/widgets/qt_pass_phrase_prompt.h>
#include <common/widgets/qt_presenter.h>
#include <exchange/soap_dna.h>
#include <ui/posting_cursor.h>
#include <ui/startup.h>

#include <memory>
#include <utility>

int main(int argc, char **argv)
{
    norva::common::pinUserOdbcIni();
    norva::common::GuardedApplication app(argc, argv);
    // The exchange libraries (libxml2, xmlsec, OpenSSL and its providers)
    // start on a thread of their own while the program body opens the databases.
    auto bibliotecas = norva::ui::arrancoBibliotecas();
    norva::common::setPresenter(std::make_shared<norva::common::QtPresenter>());
    norva::common::setClipboard(std::make_shared<norva::common::QtClipboard>());
    norva::common::setPassPhrasePrompt(std::make_shared<norva::common::QtPassPhrasePrompt>());
    norva::exchange::setPostingCursor(std::make_shared<norva::ui::SizeAllCursor>());
    // The program's own arguments, without its path.
    return norva::ui::runProgram(app.arguments().mid(1), std::move(bibliotecas));
}
