#pragma once

#include <QString>

namespace mail::testing {

// A self-signed certificate and its key made for one test with the openssl command, in the test's
// temporary folder (never a committed key). `subjectAltName` as openssl takes it: "IP:127.0.0.1".
struct TestCertificate {
    QString certFile;
    QString keyFile;

    // Empty paths when openssl failed.
    static TestCertificate make(const QString& folder, const QString& name, const QString& subjectAltName);
    bool isValid() const { return !certFile.isEmpty(); }
};

}  // namespace mail::testing
