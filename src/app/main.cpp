#include <common/db/odbc_ini.h>
#include <common/desktop_services.h>
#include <common/presenter.h>
#include <common/widgets/guarded_application.h>
#include <common/widgets/qt_clipboard.h>
#include <common/widgets/qt_presenter.h>
#include <exchange/library_guard.h>
#include <ui/startup.h>

#include <memory>

int main(int argc, char **argv)
{
    norva::common::pinUserOdbcIni();
    norva::common::GuardedApplication app(argc, argv);
    norva::exchange::LibraryGuard libraries;
    norva::common::setPresenter(std::make_shared<norva::common::QtPresenter>());
    norva::common::setClipboard(std::make_shared<norva::common::QtClipboard>());
    // The program's own arguments, without its path.
    return norva::ui::runProgram(app.arguments().mid(1));
}
