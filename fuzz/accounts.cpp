// The accounts file of the spelling service: every record read is written
// back as a line that reads the same.
#include "FuzzSupport.h"

#include "Accounts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<Accounts::Record> records = Accounts::parse(fuzz_bytes(data, size), QStringLiteral("fuzz"));
    for (const Accounts::Record &record : records) {
        const QList<Accounts::Record> again = Accounts::parse(record.line(), QStringLiteral("fuzz"));
        FUZZ_CHECK(again.size() == 1);
        FUZZ_CHECK(again[0].name == record.name && again[0].state == record.state);
        FUZZ_CHECK(again[0].iterations == record.iterations);
        FUZZ_CHECK(again[0].salt == record.salt && again[0].hash == record.hash);
        FUZZ_CHECK(again[0].ended == record.ended);
    }
    return 0;
}
