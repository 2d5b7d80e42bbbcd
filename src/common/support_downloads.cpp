#include "support_downloads.h"

#include "clock.h"
#include "file_descriptor.h"
#include "http/ftps_client.h"
#include "http/https_client.h"
#include "presenter.h"
#include "settings.h"
#include "slot.h"
#include "text_routines.h"
#include "zip/unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace norva::common {

namespace {

const QString kConexion = QStringLiteral("CONEXION");

Slot<ProgramStarter, DetachedStarter> &starterSlot()
{
    static Slot<ProgramStarter, DetachedStarter> slot;
    return slot;
}

QString setting(const QString &key)
{
    return ReadIniSetting(QString(), kConexion, key);
}

QString message(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

// A link in the file's place is not followed: the write fails instead.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (fd < 0)
        return false;
    const bool ok = writeFully(fd, bytes.constData(), bytes.size());
    return ::close(fd) == 0 && ok;
}

void extractAll(const QString &archive, const QString &folder)
{
    TUnzip unzip;
    unzip.FileSpec = {QStringLiteral("*.*")};
    unzip.ArchiveFile = archive;
    unzip.ExtractDir = folder;
    unzip.Extract();
}

bool isInside(const QString &folder, const QString &file)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    return !canonicalFile.isEmpty() && canonicalFile.startsWith(canonicalFolder + u'/');
}

// Why the program may not start; empty when its signature holds.
QString refusal(const QString &folder, const QString &name, const SignatureVerifier &verifier)
{
    const QString keyFile = setting(kSupportKeySetting.toString()).trimmed();
    if (keyFile.isEmpty())
        return QStringLiteral("no hay clave publica configurada para verificar su firma (%1 en %2)")
            .arg(kSupportKeySetting, kConexion);
    if (QFileInfo(keyFile).isRelative() || isInside(folder, keyFile))
        return QStringLiteral("la clave publica para verificar su firma debe indicarse con su ruta completa, "
                              "fuera de la carpeta de trabajo");
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return QStringLiteral("no se pudo leer la clave publica ") + keyFile;
    QFile program(folder + u'/' + name);
    if (!program.open(QIODevice::ReadOnly))
        return QStringLiteral("no se pudo leer el programa");
    QFile signature(program.fileName() + QStringLiteral(".sig"));
    if (!signature.open(QIODevice::ReadOnly))
        return QStringLiteral("no tiene firma (") + name + QStringLiteral(".sig)");

    switch (verifier(program.readAll(), signature.readAll(), key.readAll())) {
    case SignatureCheck::Valid:
        return QString();
    case SignatureCheck::UnreadableKey:
        return QStringLiteral("el archivo ") + keyFile + QStringLiteral(" no es una clave publica");
    case SignatureCheck::Invalid:
        break;
    }
    return QStringLiteral("su firma no es valida");
}

void startVerified(const QString &folder, const QString &name, const SignatureVerifier &verifier)
{
    const QString why = refusal(folder, name, verifier);
    if (!why.isEmpty()) {
        ShowError(QStringLiteral("No se inicia ") + name + QStringLiteral(": ") + why);
        return;
    }
    if (!programStarter().start(folder + u'/' + name, {}, folder))
        ShowError(QStringLiteral("No se pudo iniciar ") + name);
}

// The steps on the file server; false when one failed (and said so).
bool downloadSqlZip(const QString &folder)
{
    std::optional<TFtpsClient> ftp;
    try {
        ftp.emplace();
        ftp->Connect(setting(QStringLiteral("FTP")), setting(QStringLiteral("FTPUSER")),
                    setting(QStringLiteral("FTPPASS")));
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Error al descargar el EXE, Mensaje: ") + message(e));
        return false;
    }
    if (!ftp->Connected())
        return true;
    const QString archive = folder + QStringLiteral("/sql.zip");
    try {
        ftp->ChangeDir(QStringLiteral("programas"));
        if (QFileInfo(archive).exists() || QFileInfo(archive).isSymLink())
            QFile::remove(archive);
        try {
            ftp->Get(QStringLiteral("sql.zip"), archive);
        } catch (const std::exception &e) {
            ShowError(QStringLiteral("No se pudo obtener archivo del FTP, error: ") + message(e));
            return false;
        }
        try {
            extractAll(archive, folder);
        } catch (const ZipError &e) {
            ShowError(QStringLiteral("No se pudo descomprimir, error: ") + message(e));
            return false;
        }
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Error al descargar el nuevo .EXE, Mensaje: ") + message(e));
        return false;
    }
    ftp->Disconnect();
    return true;
}

} // namespace

bool DetachedStarter::start(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    return process.startDetached();
}

std::shared_ptr<ProgramStarter> setProgramStarter(std::shared_ptr<ProgramStarter> starter)
{
    return starterSlot().set(std::move(starter));
}

ProgramStarter &programStarter()
{
    return starterSlot().get();
}

void DownloadRemoteSupport(const SignatureVerifier &verifier)
{
    const QString folder = QDir::currentPath();
    const QString name = QStringLiteral("1.exe");
    if (!QFileInfo::exists(folder + u'/' + name)) {
        QByteArray body;
        try {
            THttpsClient client;
            // The body is kept whatever the status: an error page fails as an archive.
            client.Get(setting(QStringLiteral("SERVIDOR")) + QStringLiteral("/web/remotos/1.zip"), body);
        } catch (const std::exception &) {
            ShowError(QStringLiteral("No se pudo descargar"));
            return;
        }
        const QString archive = folder + QStringLiteral("/1.zip");
        if (!writeFile(archive, body)) {
            ShowError(QStringLiteral("No se pudo guardar en disco | Ruta: ") + folder);
            return;
        }
        try {
            extractAll(archive, folder);
        } catch (const ZipError &) {
            ShowError(QStringLiteral("El .zip no puedo ser descomprimido"));
            return;
        }
    }
    startVerified(folder, name, verifier);
}

void DownloadSqlTool(const SignatureVerifier &verifier)
{
    const QString folder = QDir::currentPath();
    const QString name = QStringLiteral("sql.exe");
    const QString program = folder + u'/' + name;
    bool download = true;
    if (QFileInfo::exists(program)) {
        download = AskConfirm(QStringLiteral("Existe una version del SQL en este equipo, ¿Quiere volver a descargarlo?"));
        if (download)
            RenameWithExtension(program, QStringLiteral(".old_") + now().toString(QStringLiteral("yyyyMMdd_HHmm")));
    }
    if (download && !downloadSqlZip(folder))
        return;
    startVerified(folder, name, verifier);
}

} // namespace norva::common
