#include "other_user.h"

#include <QFile>

#include <cerrno>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace norva::test {

QString otherUserName()
{
    const passwd *pw = ::getpwuid(kOtherUser);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(kOtherUser);
}

bool asOtherUser(const std::function<bool()> &act)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool became = ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0
                            && ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
        ::_exit(became && act() ? 0 : 1);
    }
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool giveToOtherUser(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

} // namespace norva::test
