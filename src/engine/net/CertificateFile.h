#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

// The certificates of a PEM file (one self-signed certificate, a CA, or a chain), read once.
// Clients add them to the authorities they trust, beside the system's; a server presents them
// as its chain.
class CertificateFile {
public:
    // Null when the file cannot be read or holds no certificate; `error` then says why.
    static std::shared_ptr<const CertificateFile> read(const std::string& path, std::string& error);
    ~CertificateFile();
    CertificateFile(const CertificateFile&) = delete;
    CertificateFile& operator=(const CertificateFile&) = delete;

    const std::string& path() const { return path_; }
    // In the file's order: a server's own certificate comes first.
    const std::vector<X509*>& certificates() const { return certificates_; }
    // Adds every certificate to the store as a trusted authority (one already there is kept).
    void addTo(X509_STORE* store) const;

private:
    CertificateFile() = default;

    std::string path_;
    std::vector<X509*> certificates_;  // owned
};
