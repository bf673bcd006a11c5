// Stored credential records: what the settings file holds, deciphered with
// the installation key and with the legacy key.
#include "FuzzSupport.h"

#include "CredentialCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz_bytes(data, size);
    CredentialCipher cipher(Q_UINT64_C(0x0123456789ABCDEF));
    cipher.decrypt(input);
    cipher.decrypt_text(QString::fromLatin1(input));

    // Whatever is enciphered reads back the same, in every mode.
    for (int compression : {CredentialCipher::CompressionAuto, CredentialCipher::CompressionAlways,
                            CredentialCipher::CompressionNever}) {
        cipher.set_compression_mode(compression);
        cipher.set_protection_mode(static_cast<int>(size % 3));
        FUZZ_CHECK(cipher.decrypt(cipher.encrypt(input)) == input);
        FUZZ_CHECK(cipher.last_error() == CredentialCipher::ErrorNone);
    }
    return 0;
}
