#include <common/db/odbc_ini.h>
#include <common/desktop_services.h>
#include <common/presenter.h>
#include <common/widgets/guarded_application.h>
#include <common/widgets/qt_clipboard.h>
#include <common/widgets/qt_pass_phrase_prompt.h>
#include <common/widgets/qt_presenter.h>
#include <exchange/library_guard.h>
#include <exchange/soap_dna.h>
#include <ui/posting_cursor.h>
#include <ui/startup.h>

#include <future>
#include <memory>

int main(int argc, char **argv)
{
    norva::common::pinUserOdbcIni();
    // The exchange libraries (libxml2, xmlsec, OpenSSL and its providers)
    // start on a thread of their own while the application object connects
    // to the display; nothing uses them before the program body.
    auto arranque = std::async(std::launch::async, [] { return std::make_unique<norva::exchange::LibraryGuard>(); });
    norva::common::GuardedApplication app(argc, argv);
    const std::unique_ptr<norva::exchange::LibraryGuard> libraries = arranque.get();
    norva::common::setPresenter(std::make_shared<norva::common::QtPresenter>());
    norva::common::setClipboard(std::make_shared<norva::common::QtClipboard>());
    norva::common::setPassPhrasePrompt(std::make_shared<norva::common::QtPassPhrasePrompt>());
    norva::exchange::setPostingCursor(std::make_shared<norva::ui::SizeAllCursor>());
    // The program's own arguments, without its path.
    return norva::ui::runProgram(app.arguments().mid(1));
}
