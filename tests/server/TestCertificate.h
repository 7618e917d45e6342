/*
 * Generates an EC key, fills in and signs an X.509 certificate with it, and writes both as PEM
 * files that a TLS test server can load. The work is one static function whose order matters: the
 * public key goes in before the extensions, and the signature comes last because it covers
 * everything set before it.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/TempDirectory.h"

// A throwaway self-signed certificate for 127.0.0.1 and localhost, made as `openssl req -x509`
// makes one (it is its own CA), with its key: `<stem>.pem` and `<stem>.key` in the directory.
struct TestCertificate {
    // Both fields are file paths, not PEM text.
    std::string certificate;
    std::string key;

    static TestCertificate write(const TempDirectory& dir, const std::string& stem) {
        TestCertificate made{dir.file(stem + ".pem"), dir.file(stem + ".key")};
        std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                           &EVP_PKEY_free);
        std::unique_ptr<X509, void (*)(X509*)> cert(X509_new(), &X509_free);
        // The field counts from zero, so 2 means version 3, the version that allows extensions.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
        // Valid from an hour ago until a day from now, so a clock slightly behind still accepts
        // it.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(stem.c_str()), -1,
                                   -1, 0);
        // Issuer equal to subject is what makes the certificate its own authority.
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        X509V3_CTX context;
        // The certificate is passed as both issuer and subject. The "hash" key identifier below is
        // computed from the subject's public key, which is why that key is already set.
        X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                  std::pair{NID_subject_key_identifier, "hash"},
                                  std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            // Adding stores a copy, so the extension made here still has to be freed.
            X509_add_ext(cert.get(), extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(cert.get(), key.get(), EVP_sha256());
        if (FILE* f = std::fopen(made.certificate.c_str(), "w")) {
            PEM_write_X509(f, cert.get());
            std::fclose(f);
        }
        if (FILE* f = std::fopen(made.key.c_str(), "w")) {
            // No cipher and no passphrase: the key is written unencrypted and loads without a
            // prompt.
            PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(f);
        }
        return made;
    }
};
