#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Small symmetric scheme that keeps the stored service credentials
// unreadable in the settings file. A record is the version byte 3, a flags
// byte and the chained-XOR image of (random byte, integrity prefix, payload);
// the payload is compressed when that makes it shorter.
class CredentialCipher
{
public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum ProtectionMode { ProtectionNone = 0, ProtectionChecksum = 1, ProtectionHash = 2 };
    enum Error { ErrorNone = 0, ErrorNoKey = 1, ErrorUnknownVersion = 2, ErrorIntegrity = 3 };

    explicit CredentialCipher(quint64 key);
    ~CredentialCipher();

    void set_compression_mode(int mode) { compression_mode_ = mode; }
    void set_protection_mode(int mode) { protection_mode_ = mode; }
    int last_error() const { return last_error_; }

    QByteArray encrypt(const QByteArray &plain);
    QByteArray decrypt(const QByteArray &cypher);
    QString encrypt_text(const QString &plain);
    QString decrypt_text(const QString &cypher);

private:
    void fill_key_bytes();

    quint64 key_;
    QByteArray key_bytes_;
    int compression_mode_;
    int protection_mode_;
    int last_error_;
};
