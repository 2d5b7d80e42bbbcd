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
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace norva::bench {

struct PisoFirma
{
    PisoFirma(const QByteArray &mensaje, const QString &keyFile, const QString &certFile)
        : texto(mensaje)
    {
        key = xmlSecCryptoAppKeyLoad(qPrintable(keyFile), xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
        if (!key || xmlSecCryptoAppKeyCertLoad(key, qPrintable(certFile), xmlSecKeyDataFormatPem) < 0) {
            std::fprintf(stderr, "FAIL: xmlsec cannot load the key\n");
            std::exit(1);
        }
    }
    ~PisoFirma() { xmlSecKeyDestroy(key); }
    int operator()() const
    {
        xmlDocPtr doc = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlNodePtr signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id,
                                                         nullptr);
        xmlAddChild(xmlDocGetRootElement(doc), signature);
        xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                               BAD_CAST "", nullptr);
        xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
        xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(signature,
                                                                                                       nullptr)));
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = xmlSecKeyDuplicate(key);
        const bool firmado = xmlSecDSigCtxSign(ctx, signature) >= 0;
        xmlChar *text = nullptr;
        const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &text);
        xmlFree(text);
        xmlSecDSigCtxDestroy(ctx);
        xmlFreeDoc(doc);
        return firmado ? size : 0;
    }

    QByteArray texto;
    xmlSecKeyPtr key = nullptr;
};

} // namespace norva::bench
