#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>

namespace norva::common {

enum class SignatureCheck { Valid, Invalid, UnreadableKey };

// Checks a detached signature over content with a public key in PEM. The
// program gives the one built on OpenSSL (exchange), tests may give their own.
using SignatureVerifier = std::function<SignatureCheck(const QByteArray &content, const QByteArray &signature,
                                                       const QByteArray &publicKeyPem)>;

// Starts a program with an argument list, never through a shell.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // True when the program was started; it is not followed afterwards.
    virtual bool start(const QString &program, const QStringList &arguments, const QString &workingFolder) = 0;
};

class DetachedStarter : public ProgramStarter
{
public:
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
};

// Process-wide; nullptr goes back to DetachedStarter.
std::shared_ptr<ProgramStarter> setProgramStarter(std::shared_ptr<ProgramStarter> starter);
ProgramStarter &programStarter();

// Runs between the first look at the way to the private copy's folder and the
// making of its missing parts; nothing does in the program. Tests put there
// what another account may do in that moment. Answers the act set before.
std::function<void()> setBeforeMakingCopyFolder(std::function<void()> act);

// Deployment setting (section CONEXION of the program's INI file): the PEM
// file of the public key that support archives are signed with, named by its
// full path outside the working folder, so no archive can bring a key of its
// own. An archive is used only when the file named as the archive plus ".sig",
// fetched from beside it, holds a SHA-256 signature of the archive's name, a
// line feed and the archive's octets under that key, as
// "{ echo 1.zip; cat 1.zip; } | openssl dgst -sha256 -sign key.pem -out 1.zip.sig"
// writes it. The name binds the archive to its program: the archive signed as
// "sql.zip" is refused as "1.zip". Nothing of an archive is written before its
// signature holds, and the program started is a private copy of the signed
// archive's entry, never the file of the working folder. Since the key decides
// what runs, it is used only when nobody but this user and root can change it,
// the INI file it is read from (while not cached) or the copy's folder.
inline constexpr QStringView kSupportKeySetting = u"CLAVEPUBLICA";

// Per-user bounds of what a support archive may extract: octets in all, and
// entries listed. Zero, less or missing means TUnzip's default.
inline constexpr QStringView kMaxExtractSizeValue = u"ZIPMAXSIZE";
inline constexpr QStringView kMaxEntriesValue = u"ZIPMAXENTRIES";

// The remote-support program "1.exe" of the working folder, downloaded as
// "1.zip" from the web server (over https only) when it is not there, then started.
void DownloadRemoteSupport(const SignatureVerifier &verifier);

// The SQL tool "sql.exe" of the working folder, downloaded as "sql.zip" from
// the support file server (after the question when it is already there), then
// started.
void DownloadSqlTool(const SignatureVerifier &verifier);

} // namespace norva::common
