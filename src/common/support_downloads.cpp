#include "support_downloads.h"

#include "clock.h"
#include "file_descriptor.h"
#include "folders.h"
#include "http/ftps_client.h"
#include "http/https_client.h"
#include "pending_file.h"
#include "presenter.h"
#include "settings.h"
#include "slot.h"
#include "text_routines.h"
#include "zip/unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

namespace {

const QString kConexion = QStringLiteral("CONEXION");
// A signature is a few hundred octets; anything far larger is not one.
constexpr qint64 kMaxSignature = 64 * 1024;

// An archive and the program it brings.
struct Support
{
    QString archive;
    QString program;
};

Slot<ProgramStarter, DetachedStarter> &starterSlot()
{
    static Slot<ProgramStarter, DetachedStarter> slot;
    return slot;
}

std::function<void()> &beforeMakingCopyFolder()
{
    static std::function<void()> act;
    return act;
}

QString setting(const QString &key)
{
    return ReadIniSetting(QString(), kConexion, key);
}

QString message(const std::exception &e)
{
    return QString::fromLocal8Bit(e.what());
}

qint64 userBound(QStringView name, qint64 fallback)
{
    const int value = ReadUserSettingInt(name.toString());
    return value > 0 ? value : fallback;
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

bool isInside(const QString &folder, const QString &file)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    return !canonicalFile.isEmpty() && canonicalFile.startsWith(canonicalFolder + u'/');
}

// Why the archive may not be used; empty when its signature holds.
QString refusal(const QString &folder, const Support &support, const QByteArray &archive,
                const std::optional<QByteArray> &signature, const SignatureVerifier &verifier)
{
    QString keyFile;
    try {
        // The key decides what runs: only a file that nobody else can change may name it.
        keyFile = ReadTrustedIniSetting(QString(), kConexion, kSupportKeySetting.toString()).trimmed();
    } catch (const UntrustedIniFileError &e) {
        return QStringLiteral("no se confia en ") + e.file + QStringLiteral(", que indica la clave publica: ")
               + e.reason;
    }
    if (keyFile.isEmpty())
        return QStringLiteral("no hay clave publica configurada para verificar su firma (%1 en %2)")
            .arg(kSupportKeySetting, kConexion);
    if (QFileInfo(keyFile).isRelative() || isInside(folder, keyFile))
        return QStringLiteral("la clave publica para verificar su firma debe indicarse con su ruta completa, "
                              "fuera de la carpeta de trabajo");
    if (const auto why = othersCanChange(keyFile))
        return QStringLiteral("no se confia en la clave publica ") + keyFile + QStringLiteral(": ") + *why;
    const std::optional<QByteArray> key = readPlainFile(keyFile, kMaxSignature);
    if (!key)
        return QStringLiteral("no se pudo leer la clave publica ") + keyFile;
    if (!signature)
        return QStringLiteral("no tiene firma (") + support.archive + QStringLiteral(".sig)");

    // The name is signed with the octets, so an archive signed for another program is refused.
    switch (verifier(support.archive.toUtf8() + '\n' + archive, *signature, *key)) {
    case SignatureCheck::Valid:
        return QString();
    case SignatureCheck::UnreadableKey:
        return QStringLiteral("el archivo ") + keyFile + QStringLiteral(" no es una clave publica");
    case SignatureCheck::Invalid:
        break;
    }
    return QStringLiteral("la firma de ") + support.archive + QStringLiteral(" no es valida");
}

// False when refused (and said so).
bool accepted(const QString &folder, const Support &support, const QByteArray &archive,
              const std::optional<QByteArray> &signature, const SignatureVerifier &verifier)
{
    const QString why = refusal(folder, support, archive, signature, verifier);
    if (why.isEmpty())
        return true;
    ShowError(QStringLiteral("No se inicia ") + support.program + QStringLiteral(": ") + why);
    return false;
}

void extract(const QByteArray &archive, const QString &name, const QString &folder)
{
    TUnzip unzip;
    unzip.FileSpec = {QStringLiteral("*.*")};
    unzip.ArchiveFile = name;
    unzip.ExtractDir = folder;
    unzip.MaxSize = userBound(kMaxExtractSizeValue, kDefaultMaxExtractSize);
    unzip.MaxEntries = userBound(kMaxEntriesValue, kDefaultMaxEntries);
    unzip.Extract(archive);
}

QString privateFolderPath()
{
    return ProgramDataFolder() + QStringLiteral("/soporte");
}

void showCopyFailed(const Support &support)
{
    ShowError(QStringLiteral("No se pudo iniciar ") + support.program + QStringLiteral(": no se pudo copiar a ")
              + privateFolderPath());
}

// This user's folder for the programs started, closed to everyone else.
// Nothing when it cannot be had (said so): the program is started by its
// path, so no other user may be able to change the folder or one on its way.
std::optional<FileDescriptor> privateFolder(const Support &support)
{
    const QString path = privateFolderPath();
    const auto distrusted = [&](const QString &why) {
        ShowError(QStringLiteral("No se inicia ") + support.program + QStringLiteral(": no se confia en la carpeta ")
                  + path + QStringLiteral(": ") + why);
    };
    if (const auto why = othersCanChange(path)) {
        distrusted(*why);
        return std::nullopt;
    }
    if (beforeMakingCopyFolder())
        beforeMakingCopyFolder()();
    const QByteArray encoded = QFile::encodeName(path);
    FileDescriptor fd;
    struct stat st;
    if (makeOwnFolder(path))
        fd = FileDescriptor(::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd.get(), 0700) != 0) {
        showCopyFailed(support);
        return std::nullopt;
    }
    // The first look ended at the first part missing; what stands there now
    // is looked at whole, and the path must still lead to the folder opened,
    // since the copy is written through the one and started through the other.
    if (const auto why = othersCanChange(path)) {
        distrusted(*why);
        return std::nullopt;
    }
    struct stat now;
    if (::stat(encoded.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        distrusted(QStringLiteral("fue cambiada mientras se preparaba la copia"));
        return std::nullopt;
    }
    return fd;
}

// Starts a private copy of the signed program: what the working folder holds
// may change after the check, the copy cannot.
void startCopy(const QString &folder, const Support &support, const QByteArray &program)
{
    const std::optional<FileDescriptor> privateFd = privateFolder(support);
    if (!privateFd)
        return;
    PendingFile copy(privateFd->get());
    if (!copy || !writeFully(copy.fd(), program.constData(), program.size()) || ::fchmod(copy.fd(), 0700) != 0
        || !copy.replace(QFile::encodeName(support.program))) {
        showCopyFailed(support);
        return;
    }
    if (!programStarter().start(privateFolderPath() + u'/' + support.program, {}, folder))
        ShowError(QStringLiteral("No se pudo iniciar ") + support.program);
}

// The program of a signed archive; nothing when the archive lacks it (said so).
std::optional<QByteArray> programOf(const Support &support, const QByteArray &archive)
{
    std::optional<QByteArray> program;
    try {
        program = zipEntryContent(archive, support.program, userBound(kMaxExtractSizeValue, kDefaultMaxExtractSize));
    } catch (const ZipError &e) {
        ShowError(QStringLiteral("No se inicia ") + support.program + QStringLiteral(": ") + message(e));
        return std::nullopt;
    }
    if (!program)
        ShowError(QStringLiteral("No se inicia ") + support.program + QStringLiteral(": ") + support.archive
                  + QStringLiteral(" no lo contiene"));
    return program;
}

// The program already in the working folder starts when it is the one its
// signed archive, kept beside it, holds.
void startInstalled(const QString &folder, const Support &support, const SignatureVerifier &verifier)
{
    const QString base = folder + u'/';
    const std::optional<QByteArray> archive = readPlainFile(base + support.archive, maxAnswerSize());
    if (!archive) {
        ShowError(QStringLiteral("No se inicia ") + support.program + QStringLiteral(": falta ") + support.archive
                  + QStringLiteral(" para verificar su firma"));
        return;
    }
    if (!accepted(folder, support, *archive, readPlainFile(base + support.archive + QStringLiteral(".sig"), kMaxSignature),
                  verifier))
        return;
    const std::optional<QByteArray> program = programOf(support, *archive);
    if (!program)
        return;
    if (readPlainFile(base + support.program, program->size()) != program) {
        ShowError(QStringLiteral("No se inicia ") + support.program + QStringLiteral(": no es el programa firmado en ")
                  + support.archive);
        return;
    }
    startCopy(folder, support, *program);
}

// Puts a signed archive in the working folder and starts its program; the
// message of a failed extraction starts with unpackError.
void install(const QString &folder, const Support &support, const QByteArray &archive, const QByteArray &signature,
             const QString &unpackError)
{
    const QString base = folder + u'/';
    if (!writeFile(base + support.archive, archive)
        || !writeFile(base + support.archive + QStringLiteral(".sig"), signature)) {
        ShowError(QStringLiteral("No se pudo guardar en disco | Ruta: ") + folder);
        return;
    }
    try {
        extract(archive, base + support.archive, folder);
    } catch (const ZipError &e) {
        ShowError(unpackError + message(e));
        return;
    }
    if (const std::optional<QByteArray> program = programOf(support, archive))
        startCopy(folder, support, *program);
}

struct Download
{
    bool connected = false;
    QByteArray archive;
    std::optional<QByteArray> signature;
};

// The steps on the file server: the archive and its signature through a
// private staging folder. Nothing when a step failed (and said so).
std::optional<Download> downloadSqlZip(const Support &support)
{
    std::optional<TFtpsClient> ftp;
    try {
        ftp.emplace();
        ftp->Connect(setting(QStringLiteral("FTP")), setting(QStringLiteral("FTPUSER")),
                    setting(QStringLiteral("FTPPASS")));
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Error al descargar el EXE, Mensaje: ") + message(e));
        return std::nullopt;
    }
    if (!ftp->Connected())
        return Download();
    const QTemporaryDir staging(TempFolder() + QStringLiteral("/norva-XXXXXX"));
    const QString archive = staging.filePath(support.archive);
    const QString signature = archive + QStringLiteral(".sig");
    try {
        if (!staging.isValid())
            throw std::runtime_error(staging.errorString().toStdString());
        ftp->ChangeDir(QStringLiteral("programas"));
        try {
            ftp->Get(support.archive, archive);
        } catch (const std::exception &e) {
            ShowError(QStringLiteral("No se pudo obtener archivo del FTP, error: ") + message(e));
            return std::nullopt;
        }
        try {
            ftp->Get(support.archive + QStringLiteral(".sig"), signature);
        } catch (const std::exception &) {
            // Without it the archive is refused below, saying so.
        }
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Error al descargar el nuevo .EXE, Mensaje: ") + message(e));
        return std::nullopt;
    }
    ftp->Disconnect();
    Download download;
    download.connected = true;
    download.archive = readPlainFile(archive, maxAnswerSize()).value_or(QByteArray());
    download.signature = readPlainFile(signature, kMaxSignature);
    return download;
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

std::function<void()> setBeforeMakingCopyFolder(std::function<void()> act)
{
    std::swap(beforeMakingCopyFolder(), act);
    return act;
}

void DownloadRemoteSupport(const SignatureVerifier &verifier)
{
    const GroupListingScope listings;
    const QString folder = QDir::currentPath();
    const Support support{QStringLiteral("1.zip"), QStringLiteral("1.exe")};
    if (QFileInfo::exists(folder + u'/' + support.program)) {
        startInstalled(folder, support, verifier);
        return;
    }
    const QString server = setting(QStringLiteral("SERVIDOR")).trimmed();
    if (!server.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        ShowError(QStringLiteral("No se pudo descargar: los programas de soporte solo se descargan por https y el "
                                 "servidor es \"")
                  + server + u'"');
        return;
    }
    const QString url = server + QStringLiteral("/web/remotos/") + support.archive;
    THttpsClient client;
    QByteArray archive;
    // Whatever the status, the body is judged by its signature.
    client.Get(url, archive);
    if (client.httpRes == 0) {
        ShowError(QStringLiteral("No se pudo descargar: ") + client.errorText());
        return;
    }
    QByteArray signature;
    client.Get(url + QStringLiteral(".sig"), signature);
    const bool signatureCame = client.httpRes == 200 && !signature.isEmpty() && signature.size() <= kMaxSignature;
    if (!accepted(folder, support, archive, signatureCame ? std::optional(signature) : std::nullopt, verifier))
        return;
    install(folder, support, archive, signature, QStringLiteral("El .zip no puedo ser descomprimido: "));
}

void DownloadSqlTool(const SignatureVerifier &verifier)
{
    const GroupListingScope listings;
    const QString folder = QDir::currentPath();
    const Support support{QStringLiteral("sql.zip"), QStringLiteral("sql.exe")};
    const QString program = folder + u'/' + support.program;
    bool download = true;
    if (QFileInfo::exists(program)) {
        download = AskConfirm(QStringLiteral("Existe una version del SQL en este equipo, ¿Quiere volver a descargarlo?"));
        if (download)
            RenameWithExtension(program, QStringLiteral(".old_") + now().toString(QStringLiteral("yyyyMMdd_HHmm")));
    }
    if (download) {
        const std::optional<Download> got = downloadSqlZip(support);
        if (!got)
            return;
        if (got->connected) {
            if (!accepted(folder, support, got->archive, got->signature, verifier))
                return;
            // A link in the archive's place is removed, not written through.
            const QString kept = folder + u'/' + support.archive;
            if (QFileInfo(kept).exists() || QFileInfo(kept).isSymLink())
                QFile::remove(kept);
            install(folder, support, got->archive, *got->signature, QStringLiteral("No se pudo descomprimir, error: "));
            return;
        }
    }
    startInstalled(folder, support, verifier);
}

} // namespace norva::common
