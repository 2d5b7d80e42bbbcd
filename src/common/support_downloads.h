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

// Deployment setting (section CONEXION of the program's INI file): the PEM
// file of the public key that downloaded support programs are signed with,
// named by its full path outside the working folder, so no archive can bring
// a key of its own. A program is started only when the file next to it named
// as the program plus ".sig" (brought in the same archive) holds a SHA-256
// signature of its exact octets under that key, as
// "openssl dgst -sha256 -sign key.pem -out 1.exe.sig 1.exe" writes it.
inline constexpr QStringView kSupportKeySetting = u"CLAVEPUBLICA";

// The remote-support program "1.exe" of the working folder, downloaded as
// "1.zip" from the web server when it is not there, then started.
void DownloadRemoteSupport(const SignatureVerifier &verifier);

// The SQL tool "sql.exe" of the working folder, downloaded as "sql.zip" from
// the support file server (after the question when it is already there), then
// started.
void DownloadSqlTool(const SignatureVerifier &verifier);

} // namespace norva::common
