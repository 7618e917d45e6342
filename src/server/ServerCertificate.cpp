/*
 * Reads a certificate chain and its private key, checks that they match, and puts them into
 * OpenSSL server contexts. load() is the only way to get an object, so install() can rely on both
 * parts being present. The object is const after loading and owns the key.
 */
#include "server/ServerCertificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::shared_ptr<const ServerCertificate> ServerCertificate::load(const std::string& certificatePath,
                                                                 const std::string& keyPath, std::string& error) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<ServerCertificate> loaded(new ServerCertificate());
    std::string chainError;
    loaded->chain_ = CertificateFile::read(certificatePath, chainError);
    if (!loaded->chain_) {
        error = "the TLS certificate is unusable: " + chainError;
        return nullptr;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(keyPath.c_str(), "r"), &std::fclose);
    if (!file) {
        error = "the TLS key is unusable: cannot open " + keyPath + ": " + std::strerror(errno);
        return nullptr;
    }
    // No passphrase prompt: a server starts unattended.
    loaded->key_ = PEM_read_PrivateKey(file.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
    if (!loaded->key_) {
        error = "the TLS key is unusable: " + keyPath + " holds no unencrypted PEM private key";
        ERR_clear_error();
        return nullptr;
    }
    // The server's own certificate comes first in the file; only that one has to match the key.
    if (X509_check_private_key(loaded->chain_->certificates().front(), loaded->key_) != 1) {
        ERR_clear_error();
        error = "the TLS key " + keyPath + " does not belong to the certificate " + certificatePath;
        return nullptr;
    }
    return loaded;
}

// Also runs when load() gives up before the key is read: EVP_PKEY_free accepts null.
ServerCertificate::~ServerCertificate() { EVP_PKEY_free(key_); }

bool ServerCertificate::install(SSL_CTX& context) const {
    const auto& certificates = chain_->certificates();
    bool ok = SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
              SSL_CTX_use_certificate(&context, certificates.front()) == 1 &&
              SSL_CTX_use_PrivateKey(&context, key_) == 1;
    // add1 takes a reference of its own, so chain_ keeps owning its certificates.
    for (std::size_t i = 1; ok && i < certificates.size(); ++i) ok = SSL_CTX_add1_chain_cert(&context, certificates[i]) == 1;
    SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    ERR_clear_error();
    return ok;
}
