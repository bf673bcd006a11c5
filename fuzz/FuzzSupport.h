// What every fuzz target shares. Each target is one source file that
// includes this header once.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The program logs what it skips; a fuzzer feeds it millions of malformed
// inputs, so the log is dropped.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

inline QByteArray fuzz_bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// An input that stands for several files: the parts between form feeds,
// always `count` of them (missing ones empty).
inline QList<QByteArray> fuzz_parts(const QByteArray &input, int count)
{
    QList<QByteArray> parts = input.split('\f');
    while (parts.size() > count)
        parts[count - 1] += '\f' + parts.takeAt(count);
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

// A property of the parser does not hold: a finding like a crash.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                            \
        }                                                                            \
    } while (false)
