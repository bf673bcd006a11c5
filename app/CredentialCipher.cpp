/*
 * Turns byte strings into versioned records and back. encrypt compresses the input with qCompress
 * when the mode asks for it, puts a CRC-16 or SHA-1 prefix before that payload as the protection
 * mode says, adds one random byte in front, chains all bytes through XOR with the eight key bytes,
 * and then puts the version and flags bytes ahead. decrypt undoes these steps in reverse order,
 * guided by the flags stored in the record rather than by this object's modes. encrypt and decrypt
 * record their outcome in last_error_. The text variants wrap the same records in UTF-8 and
 * Base64.
 */
#include "CredentialCipher.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

namespace {

// The flag bits are ORed into the record's second byte, and decrypt tests them one at a time.
constexpr char kVersion = 3;
constexpr char kFlagCompressed = 0x01;
constexpr char kFlagChecksum = 0x02;
constexpr char kFlagHash = 0x04;
constexpr int kChecksumSize = 2;
constexpr int kHashSize = 20;
// 1 << 20 is 1,048,576 bytes, the largest plain length decrypt will inflate to.
constexpr quint32 kMaxPlainSize = 1 << 20;

// Qt's 16-bit CRC over the payload; encrypt stores it big-endian in two bytes.
quint16 checksum(const QByteArray &data)
{
    return qChecksum(data.constData(), static_cast<uint>(data.size()));
}

QByteArray sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

// Inflates the zlib stream of a compressed payload (what follows its length)
// into exactly `length` bytes, as qUncompress would, but bounded. The stream is never inflated beyond that, so a
// record of a few bytes cannot make megabytes; false when the stream is
// broken, ends early or holds more.
bool inflate_exactly(const char *stream, int size, quint32 length, QByteArray *out)
{
    out->clear();
    if (length == 0 && size == 0)
        return true; // the empty text carries no stream
    out->resize(static_cast<int>(length));
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream));
    z.avail_in = static_cast<uInt>(size);
    // One spare byte tells a stream that goes on beyond the length.
    char spare = 0;
    z.next_out = reinterpret_cast<Bytef *>(out->data());
    z.avail_out = length;
    int result = inflate(&z, Z_FINISH);
    // When the first call filled all `length` bytes without reaching the stream end, a second call
    // with the one-byte spare shows whether more output follows. Example with length 5: a stream
    // of 6 bytes fills 5 and then writes the sixth into spare, total_out becomes 6 and the result
    // is false; a stream of exactly 5 reaches Z_STREAM_END with total_out 5.
    if (result != Z_STREAM_END && z.avail_out == 0) {
        z.next_out = reinterpret_cast<Bytef *>(&spare);
        z.avail_out = 1;
        result = inflate(&z, Z_FINISH);
    }
    // Some streams fail this test: one that ends short of `length`, one that is broken
    // (Z_DATA_ERROR), and one that runs out of input. Each then has its output cleared, so no
    // partial text is returned.
    const bool whole = result == Z_STREAM_END && z.total_out == length;
    inflateEnd(&z);
    if (!whole)
        out->clear();
    return whole;
}

} // namespace

CredentialCipher::CredentialCipher(quint64 key)
    : key_(key), compression_mode_(CompressionAuto), protection_mode_(ProtectionChecksum),
      last_error_(ErrorNone)
{
    fill_key_bytes();
}

CredentialCipher::~CredentialCipher()
{
    // Overwrites the key bytes before the buffer is released.
    key_bytes_.fill('\0');
}

void CredentialCipher::fill_key_bytes()
{
    // Little-endian split: byte i holds bits 8i to 8i+7, so key 0x0102030405060708 gives 08 07 06
    // 05 04 03 02 01. Both encrypt and decrypt index these bytes with i % 8.
    key_bytes_.resize(8);
    for (int i = 0; i < 8; ++i)
        key_bytes_[i] = static_cast<char>((key_ >> (8 * i)) & 0xff);
}

QByteArray CredentialCipher::encrypt(const QByteArray &plain)
{
    if (key_bytes_.isEmpty()) {
        qWarning() << "No key set.";
        last_error_ = ErrorNoKey;
        return QByteArray();
    }

    QByteArray payload = plain;
    char flags = 0;
    // With Auto, the compressed form is kept only when it is strictly shorter. A short password
    // grows under qCompress, whose length header alone adds four bytes, so it stays plain.
    if (compression_mode_ == CompressionAlways || compression_mode_ == CompressionAuto) {
        const QByteArray compressed = qCompress(plain, 9);
        if (compression_mode_ == CompressionAlways || compressed.size() < plain.size()) {
            payload = compressed;
            flags |= kFlagCompressed;
        }
    }

    QByteArray prefix;
    if (protection_mode_ == ProtectionChecksum) {
        flags |= kFlagChecksum;
        const quint16 sum = checksum(payload);
        prefix.append(static_cast<char>(sum >> 8));
        prefix.append(static_cast<char>(sum & 0xff));
    } else if (protection_mode_ == ProtectionHash) {
        flags |= kFlagHash;
        prefix = sha1(payload);
    }

    QByteArray block;
    block.reserve(1 + prefix.size() + payload.size());
    // This random leading byte feeds the chaining, so two encryptions of the same text differ from
    // the first byte onward.
    block.append(static_cast<char>(QRandomGenerator::global()->generate() & 0xff));
    block.append(prefix);
    block.append(payload);

    char previous = 0;
    for (int i = 0; i < block.size(); ++i) {
        // `previous` is the cipher byte just written, so each output byte depends on every earlier
        // one. Example: input 0x41 with key byte 0x10 and previous 0 gives 0x51; a next input 0x41
        // with key byte 0x20 gives 0x41^0x20^0x51 = 0x30.
        block[i] = static_cast<char>(block.at(i) ^ key_bytes_.at(i % 8) ^ previous);
        previous = block.at(i);
    }

    QByteArray result;
    result.reserve(2 + block.size());
    result.append(kVersion);
    result.append(flags);
    result.append(block);
    last_error_ = ErrorNone;
    return result;
}

QByteArray CredentialCipher::decrypt(const QByteArray &cypher)
{
    if (key_bytes_.isEmpty()) {
        qWarning() << "No key set.";
        last_error_ = ErrorNoKey;
        return QByteArray();
    }
    // A record needs at least its version, its flags and the random byte.
    if (cypher.size() < 3 || cypher.at(0) != kVersion) {
        qWarning() << "Invalid version or not a cyphertext.";
        last_error_ = ErrorUnknownVersion;
        return QByteArray();
    }

    const char flags = cypher.at(1);
    const QByteArray data = cypher.mid(2);
    QByteArray plain(data.size(), '\0');
    char previous = 0;
    // This inverts the chaining in encrypt. `previous` is the received cipher byte, not the
    // recovered one, so a single pass restores every byte.
    for (int i = 0; i < data.size(); ++i) {
        plain[i] = static_cast<char>(data.at(i) ^ key_bytes_.at(i % 8) ^ previous);
        previous = data.at(i);
    }
    // Drops the random byte; what remains starts with the integrity prefix chosen by the flags.
    plain.remove(0, 1);

    // A record with neither flag carries no prefix and gets no check. With both flags set, only
    // the checksum branch runs; encrypt never sets both.
    if (flags & kFlagChecksum) {
        if (plain.size() < kChecksumSize) {
            last_error_ = ErrorIntegrity;
            return QByteArray();
        }
        // Reads the two bytes big-endian, in the order encrypt wrote them.
        const quint16 stored = static_cast<quint16>(
            (static_cast<quint8>(plain.at(0)) << 8) | static_cast<quint8>(plain.at(1)));
        plain.remove(0, kChecksumSize);
        if (stored != checksum(plain)) {
            last_error_ = ErrorIntegrity;
            return QByteArray();
        }
    } else if (flags & kFlagHash) {
        if (plain.size() < kHashSize) {
            last_error_ = ErrorIntegrity;
            return QByteArray();
        }
        const QByteArray stored = plain.left(kHashSize);
        plain.remove(0, kHashSize);
        if (stored != sha1(plain)) {
            last_error_ = ErrorIntegrity;
            return QByteArray();
        }
    }

    if (flags & kFlagCompressed) {
        // The payload starts with the plain length, big-endian. A credential
        // is short: a huge length is a broken record, not worth allocating.
        const quint32 length = plain.size() < 4 ? 0 : qFromBigEndian<quint32>(plain.constData());
        // Example: a stated length of 2,000,000 exceeds kMaxPlainSize and fails before any buffer
        // is resized.
        if (plain.size() < 4 || length > kMaxPlainSize) {
            qWarning() << "CredentialCipher::decrypt - compressed payload out of bounds";
            last_error_ = ErrorIntegrity;
            return QByteArray();
        }
        QByteArray uncompressed;
        if (!inflate_exactly(plain.constData() + 4, plain.size() - 4, length, &uncompressed)) {
            qWarning() << "CredentialCipher::decrypt - failed to uncompress the payload";
            last_error_ = ErrorIntegrity;
            return QByteArray();
        }
        plain = uncompressed;
    }

    last_error_ = ErrorNone;
    return plain;
}

// UTF-8 bytes go in and Base64 text comes out, so the record fits in a settings value.
QString CredentialCipher::encrypt_text(const QString &plain)
{
    return QString::fromLatin1(encrypt(plain.toUtf8()).toBase64());
}

QString CredentialCipher::decrypt_text(const QString &cypher)
{
    const QByteArray bytes = QByteArray::fromBase64(cypher.toLatin1());
    // A text that decodes to no bytes returns early without touching last_error_, which keeps its
    // previous value. CredentialStore::open therefore also tests the result for emptiness.
    if (bytes.isEmpty())
        return QString();
    return QString::fromUtf8(decrypt(bytes));
}
