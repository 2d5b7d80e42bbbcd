/*
 * Verifies XML signatures in two independent ways, inside the process through the xmlsec library
 * and through the xmlsec1 command, and reports whether both accept the document. Each verifier
 * fills a SignatureCheck, where detail explains a refusal. The in-process way routes xmlsec's
 * errors through a file-wide pointer while it runs, so two such calls must not overlap. The
 * command needs a file, so a document held in memory first goes through a temporary one.
 */
#include "signature_check.h"

#include <common/xml/xml_doc.h>
#include <exchange/xmlsec_handles.h>

#include <QProcess>
#include <QTemporaryFile>
#include <QStringList>

#include <xmlsec/xmlsec.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

namespace norva::test {

namespace {

// The xmlsec error callback has no user pointer, so it finds the current call's list here; null
// means nobody is collecting.
QStringList *g_messages = nullptr;

void collect(const char *, int, const char *, const char *, const char *subject, int reason, const char *msg)
{
    if (g_messages)
        g_messages->append(QStringLiteral("%1 (%2) %3").arg(QString::fromUtf8(subject ? subject : ""))
                               .arg(reason)
                               .arg(QString::fromUtf8(msg ? msg : "")));
}

} // namespace

SignatureCheck verifySignature(const QByteArray &document, const QString &caPemFile)
{
    // The result starts as not valid, and only the last branch of the checks sets it to true.
    SignatureCheck result;
    QStringList messages;
    g_messages = &messages;
    xmlSecErrorsSetCallback(collect);

    try {
        common::XmlDocPtr doc = common::parseXml(document, QStringLiteral("signed document"));
        // The enveloped signature is the root's last element; an older one may sit before it.
        xmlNode *root = xmlDocGetRootElement(doc.get());
        // The last child may be white space or a comment, so the loop walks back to the last
        // element.
        xmlNode *signature = root ? root->last : nullptr;
        while (signature && signature->type != XML_ELEMENT_NODE)
            signature = signature->prev;
        // When the last element is not a Signature, the search falls back to one found elsewhere
        // under the root.
        if (!signature || !xmlSecCheckNodeName(signature, xmlSecNodeSignature, xmlSecDSigNs))
            signature = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
        if (!signature) {
            result.detail = QStringLiteral("no Signature element");
        } else {
            // Declared outside the context made from it, so the manager is destroyed after that
            // context.
            const exchange::XmlSecKeysMngrPtr manager(xmlSecKeysMngrCreate());
            if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager.get()) < 0
                || xmlSecCryptoAppKeysMngrCertLoad(manager.get(), caPemFile.toLocal8Bit().constData(),
                                                   xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted)
                       < 0) {
                result.detail = QStringLiteral("cannot load the trusted certificate");
            } else {
                const exchange::XmlSecDSigCtxPtr ctx(xmlSecDSigCtxCreate(manager.get()));
                // A negative return means the check could not be carried out. A signature that
                // does not match still returns normally, so the status has to be read as well.
                if (!ctx || xmlSecDSigCtxVerify(ctx.get(), signature) < 0)
                    result.detail = QStringLiteral("verification failed to run");
                else if (ctx->status != xmlSecDSigStatusSucceeded)
                    result.detail = QStringLiteral("signature is not valid");
                else
                    result.valid = true;
            }
        }
    } catch (const std::exception &e) {
        result.detail = QString::fromUtf8(e.what());
    }
    // The pointer refers to a local list, so it is cleared before that list goes out of scope.
    xmlSecErrorsSetCallback(xmlSecErrorsDefaultCallback);
    g_messages = nullptr;
    if (!result.valid && !messages.isEmpty())
        result.detail += QStringLiteral(": ") + messages.join(QStringLiteral("; "));
    return result;
}

SignatureCheck verifyWithXmlsec1(const QString &file, const QString &caPemFile)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The enveloped signature is the root's last element, as in-process.
    process.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), caPemFile,
                                              QStringLiteral("--node-xpath"), QStringLiteral("/*/*[last()]"), file});
    SignatureCheck result;
    // This is also false when the command could not be started, not only after the 60 seconds;
    // errorString tells which.
    if (!process.waitForFinished(60000)) {
        result.detail = QStringLiteral("xmlsec1 did not run: ") + process.errorString();
        return result;
    }
    result.detail = QString::fromLocal8Bit(process.readAll());
    // The exit code means something only after a normal exit, so a crash counts as a refusal.
    result.valid = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

SignatureCheck verifyTextWithXmlsec1(const QByteArray &document, const QString &caPemFile)
{
    QTemporaryFile file;
    // The flush matters because another process reads the file by name while it is still open
    // here.
    if (!file.open() || file.write(document) != document.size() || !file.flush())
        return SignatureCheck{false, QStringLiteral("cannot write a temporary file")};
    // The call waits for the command, so the file outlives its reader and is removed on return.
    return verifyWithXmlsec1(file.fileName(), caPemFile);
}

bool verifiedBothWays(const QByteArray &document, const QString &caPemFile)
{
    // Both checks run before either result is looked at, so the log shows each refusal even when
    // both fail.
    const SignatureCheck inProcess = verifySignature(document, caPemFile);
    const SignatureCheck command = verifyTextWithXmlsec1(document, caPemFile);
    if (!inProcess.valid)
        qWarning("xmlsec: %s", qPrintable(inProcess.detail));
    if (!command.valid)
        qWarning("xmlsec1: %s", qPrintable(command.detail));
    return inProcess.valid && command.valid;
}

} // namespace norva::test
