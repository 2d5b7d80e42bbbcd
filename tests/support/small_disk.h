#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace norva::test {

// A small tmpfs of its own over the folder where, unmounted when the test
// ends. Mounting needs the rights to do so: mounted() says whether it worked.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &where, const char *size = "256k")
        : m_path(where)
    {
        const QByteArray options = QByteArrayLiteral("mode=0700,size=") + size;
        if (::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Fills the disk with the file "filler"; true when a write then failed.
    bool fill() const
    {
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        return filler.error() != QFileDevice::NoError;
    }
    // Fills the disk with the file "filler" up to the last free octets.
    bool leaveFree(qint64 octets) const
    {
        struct statvfs disk = {};
        if (::statvfs(QFile::encodeName(m_path).constData(), &disk) != 0)
            return false;
        const qint64 take = qint64(disk.f_bavail) * qint64(disk.f_frsize) - octets;
        QFile filler(m_path + QStringLiteral("/filler"));
        return take > 0 && filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(take, 'x')) == take
               && filler.flush();
    }
    // Frees what fill() or leaveFree() took.
    bool empty() const { return QFile::remove(m_path + QStringLiteral("/filler")); }
    bool makeReadOnly() const
    {
        return ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
               == 0;
    }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

} // namespace norva::test
