#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

#include "engine/net/CertificateFile.h"

// zumblo-server's TLS identity: its certificate (with any chain after it) and the private key
// that matches it, both PEM files, read and checked once at start.
class ServerCertificate {
public:
    // Null when a file is missing, unreadable or not what it should be, or the key does not
    // belong to the certificate; `error` then says which and why (never the key's content).
    static std::shared_ptr<const ServerCertificate> load(const std::string& certificatePath,
                                                         const std::string& keyPath, std::string& error);
    ~ServerCertificate();
    ServerCertificate(const ServerCertificate&) = delete;
    ServerCertificate& operator=(const ServerCertificate&) = delete;

    // Sets up a server context: this identity, TLS 1.2 at least. False when OpenSSL refuses.
    bool install(SSL_CTX& context) const;

private:
    ServerCertificate() = default;

    std::shared_ptr<const CertificateFile> chain_;
    EVP_PKEY* key_ = nullptr;
};
