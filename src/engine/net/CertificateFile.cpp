#include "engine/net/CertificateFile.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::shared_ptr<const CertificateFile> CertificateFile::read(const std::string& path, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<CertificateFile> read(new CertificateFile());
    read->path_ = path;
    while (X509* certificate = PEM_read_X509(file.get(), nullptr, nullptr, nullptr))
        read->certificates_.push_back(certificate);
    // The loop ends on the file's end, which OpenSSL reports as an error too.
    ERR_clear_error();
    if (read->certificates_.empty()) {
        error = path + " holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")";
        return nullptr;
    }
    return read;
}

CertificateFile::~CertificateFile() {
    for (X509* certificate : certificates_) X509_free(certificate);
}

void CertificateFile::addTo(X509_STORE* store) const {
    for (X509* certificate : certificates_) X509_STORE_add_cert(store, certificate);
    // A certificate the store holds already is refused with an error that means nothing here.
    ERR_clear_error();
}
