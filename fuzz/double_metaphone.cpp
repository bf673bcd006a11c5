// Double Metaphone codes of any word.
#include "FuzzSupport.h"

#include "DoubleMetaphone.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    DoubleMetaphone encoder;
    encoder.reset();
    encoder.word.assign(reinterpret_cast<const char *>(data), size);
    std::string primary;
    std::string secondary;
    encoder.encode(primary, secondary);
    // Codes are made of capital letters, "0" and blanks only.
    for (char c : primary + secondary)
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || c == '0' || c == ' ');
    return 0;
}
