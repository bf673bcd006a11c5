/*
 * Qt Test cases for CredentialCipher records and their text form. The asserts show the layout: a
 * version byte of 3, then a flags byte (2 for checksummed, 3 when compressed too, 4 in hash mode),
 * a random byte, a 2-byte checksum or 20-byte digest, and the payload. The cases check round
 * trips, fixed known records, that repeated encryption varies, integrity failures on single-bit
 * changes and a wrong key, error codes for malformed and truncated records, bounded inflation of
 * compressed payloads, and empty input. Every cipher is built fresh from the same key.
 */
#include "CredentialCipher.h"

#include <QtTest>

namespace {
// One key shared by every test, so a record written by one cipher object can be read by another.
constexpr quint64 kKey = Q_UINT64_C(0x0123456789ABCDEF);
}

class TestCredentialCipher : public QObject
{
    Q_OBJECT

private slots:
    void checksum_is_iso3309();
    void round_trip_data();
    void round_trip();
    void known_answer_data();
    void known_answer();
    void same_text_enciphers_differently();
    void digest_records_read();
    void tampering_fails_integrity();
    void wrong_key_fails_integrity();
    void bad_records_data();
    void bad_records();
    void broken_compressed_payload_is_an_error_data();
    void broken_compressed_payload_is_an_error();
    void empty_text_compressed_round_trip();
    void not_base64_reads_empty();
};

void TestCredentialCipher::checksum_is_iso3309()
{
    // The records' checksum is the CRC-16 of ISO 3309 (check value 0x906E).
    QCOMPARE(qChecksum("123456789", 9), quint16(0x906E));
}

// `flags` is the expected flags byte. The cipher's default settings compress the 200 repeated
// characters (3) but not the short texts (2).
void TestCredentialCipher::round_trip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("flags");

    QTest::newRow("short name, not compressed") << QString("ann") << 2;
    QTest::newRow("non-Latin text") << QString::fromUtf8("Zoë Ωmega ✓") << 2;
    QTest::newRow("one character") << QString("x") << 2;
    QTest::newRow("long repetitive, compressed") << QString(200, QChar('a')) << 3;
}

// A second cipher with only the same key reads the text back, so decoding needs no state from the
// writer. encrypt() and encrypt_text() encrypt separately, so only their lengths are compared.
void TestCredentialCipher::round_trip()
{
    QFETCH(QString, plain);
    QFETCH(int, flags);

    CredentialCipher cipher(kKey);
    const QByteArray record = cipher.encrypt(plain.toUtf8());
    QCOMPARE(cipher.last_error(), int(CredentialCipher::ErrorNone));
    QCOMPARE(int(record.at(0)), 3);
    QCOMPARE(int(record.at(1)), flags);
    if (flags == 2) // version, flags, random byte, checksum, plain bytes
        QCOMPARE(record.size(), 2 + 1 + 2 + plain.toUtf8().size());

    const QString text = cipher.encrypt_text(plain);
    if (flags == 2) {
        const int n = plain.toUtf8().size();
        // Padded base64 of the 5 + n byte record: for "ann", n = 3 gives 4 * ((5 + 3 + 2) / 3) =
        // 12 characters.
        QCOMPARE(text.size(), 4 * ((5 + n + 2) / 3));
    }
    CredentialCipher reader(kKey);
    QCOMPARE(reader.decrypt_text(text), plain);
    QCOMPARE(reader.last_error(), int(CredentialCipher::ErrorNone));
}

// Fixed records produced earlier with kKey: any change to the record layout, the cipher or the
// checksum makes them stop decoding.
void TestCredentialCipher::known_answer_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("plain");

    // Random byte 0x5A, checksum prefix, key 0x0123456789ABCDEF.
    QTest::newRow("ann") << QString("AwK1lF+3vpU=") << QString("ann");
    QTest::newRow("utf-8") << QString("AwK1OWW2vjiw") << QString::fromUtf8("Zoë");
}

void TestCredentialCipher::known_answer()
{
    QFETCH(QString, record);
    QFETCH(QString, plain);

    CredentialCipher cipher(kKey);
    QCOMPARE(cipher.decrypt_text(record), plain);
    QCOMPARE(cipher.last_error(), int(CredentialCipher::ErrorNone));
}

// Passes when at least two of the 16 records differ, and each one must still decrypt to the same
// text.
void TestCredentialCipher::same_text_enciphers_differently()
{
    CredentialCipher cipher(kKey);
    QSet<QString> records;
    for (int i = 0; i < 16; ++i)
        records.insert(cipher.encrypt_text("password"));
    QVERIFY(records.size() > 1);
    for (const QString &record : qAsConst(records))
        QCOMPARE(cipher.decrypt_text(record), QString("password"));
}

// Hash mode writes flags 4 and a 20-byte digest in place of the 2-byte checksum: 2 + 1 + 20 + 12
// bytes for the 12-byte text. A reader left in its default mode decodes it, so the mode comes from
// the record.
void TestCredentialCipher::digest_records_read()
{
    CredentialCipher writer(kKey);
    writer.set_protection_mode(CredentialCipher::ProtectionHash);
    const QByteArray record = writer.encrypt("secret words");
    QCOMPARE(int(record.at(1)), 4);
    QCOMPARE(record.size(), 2 + 1 + 20 + 12);

    CredentialCipher reader(kKey);
    QCOMPARE(reader.decrypt(record), QByteArray("secret words"));
    QCOMPARE(reader.last_error(), int(CredentialCipher::ErrorNone));
}

// Flips the low bit of every byte after the version and flags (the random byte, checksum or
// digest, and payload) in both modes. Each change must fail as an integrity error and return
// nothing.
void TestCredentialCipher::tampering_fails_integrity()
{
    for (const auto mode : {CredentialCipher::ProtectionChecksum, CredentialCipher::ProtectionHash}) {
        CredentialCipher cipher(kKey);
        cipher.set_protection_mode(mode);
        const QByteArray record = cipher.encrypt("a user name");
        for (int i = 2; i < record.size(); ++i) {
            QByteArray tampered = record;
            tampered[i] = static_cast<char>(tampered.at(i) ^ 0x01);
            QVERIFY(cipher.decrypt(tampered).isEmpty());
            QCOMPARE(cipher.last_error(), int(CredentialCipher::ErrorIntegrity));
        }
    }
}

// A key that differs in a single bit must fail the integrity check, not yield different text.
void TestCredentialCipher::wrong_key_fails_integrity()
{
    CredentialCipher writer(kKey);
    CredentialCipher reader(kKey ^ 0x100);
    QVERIFY(reader.decrypt(writer.encrypt("ann")).isEmpty());
    QCOMPARE(reader.last_error(), int(CredentialCipher::ErrorIntegrity));
}

// Records shorter than version plus flags report an unknown version, even when their first byte is
// 3. Records cut before the end of their checksum or digest report an integrity error.
void TestCredentialCipher::bad_records_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("error");

    QTest::newRow("empty") << QByteArray() << int(CredentialCipher::ErrorUnknownVersion);
    QTest::newRow("version 2") << QByteArray("\x02\x02\x10\x20\x30", 5)
                               << int(CredentialCipher::ErrorUnknownVersion);
    QTest::newRow("version byte alone") << QByteArray("\x03", 1)
                                        << int(CredentialCipher::ErrorUnknownVersion);
    QTest::newRow("version and flags alone") << QByteArray("\x03\x00", 2)
                                             << int(CredentialCipher::ErrorUnknownVersion);
    QTest::newRow("checksum cut short") << QByteArray("\x03\x02\x10\x20", 4)
                                        << int(CredentialCipher::ErrorIntegrity);
    QTest::newRow("digest cut short") << QByteArray("\x03\x04\x10\x20\x30\x40", 6)
                                      << int(CredentialCipher::ErrorIntegrity);
}

void TestCredentialCipher::bad_records()
{
    QFETCH(QByteArray, record);
    QFETCH(int, error);

    CredentialCipher cipher(kKey);
    QVERIFY(cipher.decrypt(record).isEmpty());
    QCOMPARE(cipher.last_error(), error);
}

// Each payload is a 4-byte big-endian declared length followed by zlib data, which is the
// qCompress layout. The qToBigEndian calls rewrite only that length.
void TestCredentialCipher::broken_compressed_payload_is_an_error_data()
{
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("no zlib stream") << QByteArray("\x00\x00\x00\x10not a zlib stream", 21);
    QTest::newRow("huge length") << QByteArray("\x7f\xff\xff\xffxyz", 7);
    QTest::newRow("shorter than a length") << QByteArray("ab");

    // Inflation is bounded: a stream that inflates to more than its
    // declared length, at most 1 MiB (a bomb of 2 KB that would make 2 MiB).
    const QByteArray bomb = qCompress(QByteArray(2 << 20, 'a'), 9);
    QByteArray small_length = bomb;
    qToBigEndian<quint32>(100, small_length.data());
    QByteArray largest_length = bomb;
    qToBigEndian<quint32>(1 << 20, largest_length.data());
    QByteArray zero_length = bomb;
    qToBigEndian<quint32>(0, zero_length.data());
    QTest::newRow("2 MiB declared as 100 bytes") << small_length;
    QTest::newRow("2 MiB declared as 1 MiB") << largest_length;
    QTest::newRow("2 MiB declared as empty") << zero_length;
    // The stream ends before the declared length.
    QByteArray short_stream = qCompress(QByteArray("ann"));
    qToBigEndian<quint32>(4, short_stream.data());
    QTest::newRow("3 bytes declared as 4") << short_stream;
}

// CompressionNever leaves the payload bytes as given. Setting bit 0 of the flags byte afterwards
// makes the reader inflate them, which must end in an integrity error.
void TestCredentialCipher::broken_compressed_payload_is_an_error()
{
    QFETCH(QByteArray, payload);

    // The checksum is right, but the payload marked compressed is no
    // compressed stream of its declared length.
    CredentialCipher cipher(kKey);
    cipher.set_compression_mode(CredentialCipher::CompressionNever);
    QByteArray record = cipher.encrypt(payload);
    record[1] = static_cast<char>(record.at(1) | 0x01);
    QVERIFY(cipher.decrypt(record).isEmpty());
    QCOMPARE(cipher.last_error(), int(CredentialCipher::ErrorIntegrity));
}

// CompressionAlways compresses even empty input (flags 3). Reading it back gives an empty array
// with ErrorNone, so only last_error() tells it apart from a failed read.
void TestCredentialCipher::empty_text_compressed_round_trip()
{
    CredentialCipher cipher(kKey);
    cipher.set_compression_mode(CredentialCipher::CompressionAlways);
    const QByteArray record = cipher.encrypt(QByteArray());
    QCOMPARE(int(record.at(1)), 3);
    QCOMPARE(cipher.decrypt(record), QByteArray());
    QCOMPARE(cipher.last_error(), int(CredentialCipher::ErrorNone));
}

// Empty text and text that is not base64 both give an empty string.
void TestCredentialCipher::not_base64_reads_empty()
{
    CredentialCipher cipher(kKey);
    QCOMPARE(cipher.decrypt_text(QString()), QString());
    QCOMPARE(cipher.decrypt_text("!!!!"), QString());
}

// Runs the tests without a GUI; the .moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestCredentialCipher)
#include "test_credential_cipher.moc"
