/*
 * Runs the openssl command once to write a self-signed certificate and its key as name.crt and
 * name.key in the given folder, and returns their paths, or empty paths unless the command ends
 * normally with exit code 0 within 20 seconds.
 */
#include "platform/mail/testing/TestCertificate.h"

#include <QDir>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace mail::testing {

TestCertificate TestCertificate::make(const QString& folder, const QString& name, const QString& subjectAltName) {
    const QDir dir(folder);
    TestCertificate cert{dir.filePath(name + u".crt"_s), dir.filePath(name + u".key"_s)};
    QProcess openssl;
    // An unencrypted (-nodes) P-256 EC key, valid for two days, with the name as the CN and the
    // subject alternative name passed in.
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                 u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                                 u"-subj"_s, u"/CN="_s + name, u"-addext"_s, u"subjectAltName="_s + subjectAltName,
                                 u"-keyout"_s, cert.keyFile, u"-out"_s, cert.certFile});
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return {};
    return cert;
}

}  // namespace mail::testing
