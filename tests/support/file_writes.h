#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace norva::test {

// Counts, through the kernel, the times a file of a folder is written while
// the object lives: closed after writing in place, or put in place by a
// rename over its name (the way a file is replaced whole).
class FileWrites
{
public:
    FileWrites(const QString &folder, const QString &name)
        : m_name(QFile::encodeName(name))
        , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0 || ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~FileWrites()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWrites(const FileWrites &) = delete;
    FileWrites &operator=(const FileWrites &) = delete;

    // Empty when the folder is watched.
    QString error() const { return m_error; }

    // The writes seen since the last call.
    int take()
    {
        int n = 0;
        alignas(struct inotify_event) char buffer[64 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return n;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++n;
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    QString m_error;
};

} // namespace norva::test
