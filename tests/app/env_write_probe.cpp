// Preloaded into the program: every write of the environment or of the
// process locale is checked against the threads alive at that moment. glibc
// makes those writes unsafe while another thread reads either, so the
// program's own threads (Qt names the ones it starts) must not exist yet.
// The program's first database call ends the process, with status 1 when
// such a write was seen, 0 otherwise: by then the start has passed the
// application object's constructor.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_seen = 0;

// Threads other than the caller whose name is still the program's own.
int programThreadsBesidesMe()
{
    char mine[64] = {};
    if (FILE *f = std::fopen("/proc/thread-self/comm", "r")) {
        if (!std::fgets(mine, sizeof mine, f))
            mine[0] = 0;
        std::fclose(f);
    }
    const pid_t self = ::gettid();
    int count = 0;
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (const dirent *e = ::readdir(tasks)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == self)
            continue;
        char path[300];
        char name[64] = {};
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", e->d_name);
        if (FILE *f = std::fopen(path, "r")) {
            if (!std::fgets(name, sizeof name, f))
                name[0] = 0;
            std::fclose(f);
        }
        if (std::strcmp(name, mine) == 0)
            ++count;
    }
    ::closedir(tasks);
    return count;
}

void check(const char *what)
{
    if (const int others = programThreadsBesidesMe()) {
        std::fprintf(stderr, "env_write_probe: %s while %d other thread(s) of the program ran\n", what, others);
        ++g_seen;
    }
}

template<typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

char *setlocale(int category, const char *locale)
{
    static const auto next = real<char *(*)(int, const char *)>("setlocale");
    if (locale)
        check("setlocale");
    return next(category, locale);
}

int setenv(const char *name, const char *value, int overwrite)
{
    static const auto next = real<int (*)(const char *, const char *, int)>("setenv");
    check("setenv");
    return next(name, value, overwrite);
}

int unsetenv(const char *name)
{
    static const auto next = real<int (*)(const char *)>("unsetenv");
    check("unsetenv");
    return next(name);
}

int putenv(char *text)
{
    static const auto next = real<int (*)(char *)>("putenv");
    check("putenv");
    return next(text);
}

short SQLAllocHandle(short, void *, void **)
{
    std::fprintf(stderr, "env_write_probe: first database call, %d unsafe write(s)\n", g_seen);
    ::_exit(g_seen ? 1 : 0);
}

} // extern "C"
