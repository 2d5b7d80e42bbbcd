#pragma once

#include <QByteArray>
#include <QString>

namespace norva::test {

struct SignatureCheck
{
    bool valid = false;
    QString detail; // why not, or the command's output
};

// Verifies every enveloped signature reference of the document with xmlsec
// in-process, taking the key from the X509Certificate in KeyInfo and trusting
// the certificates of caPemFile. Needs the exchange library guard.
SignatureCheck verifySignature(const QByteArray &document, const QString &caPemFile);

// The same through the xmlsec1 command, as an independent verifier:
// xmlsec1 --verify --trusted-pem caPemFile --node-xpath "/*/*[last()]" file.
SignatureCheck verifyWithXmlsec1(const QString &file, const QString &caPemFile);
// The document (UTF-8, no declaration) through a temporary file.
SignatureCheck verifyTextWithXmlsec1(const QByteArray &document, const QString &caPemFile);

// Valid for xmlsec in-process and for the xmlsec1 command; what each refused
// goes to the test log.
bool verifiedBothWays(const QByteArray &document, const QString &caPemFile);

} // namespace norva::test
