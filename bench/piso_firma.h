#pragma once

// The floor of a signature: the message text parsed by libxml2, an enveloped
// signature template added and signed by xmlsec in process with the key
// loaded from PEM files, the signed document dumped in canonical form.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace norva::bench {

// xmlsec's key, loaded from PEM files; the run ends when it cannot be.
inline xmlSecKeyPtr claveCruda(const QString &keyFile, const QString &certFile)
{
    xmlSecKeyPtr key = xmlSecCryptoAppKeyLoad(qPrintable(keyFile), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    if (!key || xmlSecCryptoAppKeyCertLoad(key, qPrintable(certFile), xmlSecKeyDataFormatPem) < 0) {
        std::fprintf(stderr, "FAIL: xmlsec cannot load the key\n");
        std::exit(1);
    }
    return key;
}

// An enveloped signature added to the document and signed, the document
// dumped in canonical form and handed to usa before the dump is freed; false
// when xmlsec cannot sign. The document stays the caller's.
template<typename F>
bool firmoDocumento(xmlSecKeyPtr key, xmlDocPtr doc, F &&usa)
{
    xmlNodePtr signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(xmlDocGetRootElement(doc), signature);
    xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, BAD_CAST "",
                                                           nullptr);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
    xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr)));
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey = xmlSecKeyDuplicate(key);
    const bool firmado = xmlSecDSigCtxSign(ctx, signature) >= 0;
    if (firmado) {
        xmlChar *text = nullptr;
        const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &text);
        usa(QByteArrayView(reinterpret_cast<const char *>(text), size));
        xmlFree(text);
    }
    xmlSecDSigCtxDestroy(ctx);
    return firmado;
}

// The text parsed, then signed and dumped as firmoDocumento does.
template<typename F>
bool firmoCrudo(xmlSecKeyPtr key, const QByteArray &texto, F &&usa)
{
    xmlDocPtr doc = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
    const bool firmado = firmoDocumento(key, doc, std::forward<F>(usa));
    xmlFreeDoc(doc);
    return firmado;
}

// The floor of a signature of one fixed message.
struct PisoFirma
{
    PisoFirma(const QByteArray &mensaje, const QString &keyFile, const QString &certFile)
        : texto(mensaje)
        , key(claveCruda(keyFile, certFile))
    {}
    ~PisoFirma() { xmlSecKeyDestroy(key); }
    PisoFirma(const PisoFirma &) = delete;
    PisoFirma &operator=(const PisoFirma &) = delete;
    qsizetype operator()() const
    {
        qsizetype size = 0;
        firmoCrudo(key, texto, [&size](QByteArrayView firmado) { size = firmado.size(); });
        return size;
    }

    QByteArray texto;
    xmlSecKeyPtr key = nullptr;
};

} // namespace norva::bench
