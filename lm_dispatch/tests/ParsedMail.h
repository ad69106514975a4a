#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// A captured message as Python's email package reads it (parse_mail.py, Debian's own python3), written first
// to emlPath: its structure, headers and leaves.
inline QJsonObject parsedMail(const QByteArray& message, const QString& emlPath) {
    QFile eml(emlPath);
    EXPECT_TRUE(eml.open(QIODevice::WriteOnly));
    eml.write(message);
    eml.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-B"), QStringLiteral(LM_DISPATCH_TEST_DIR "/parse_mail.py"), emlPath});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
