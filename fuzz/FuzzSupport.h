// What every fuzz target shares. Each target is one source file that
// includes this header once.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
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

// A folder of the run's own for targets that read files; removed at exit.
// In memory where the system offers it: the program syncs what it saves.
inline QString fuzz_scratch_dir()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/quillory-fuzz-XXXXXX")
                                 : QString());
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

// Writes a file a reader is then given, replacing what it held.
inline void fuzz_write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// A property of the parser does not hold: a finding like a crash.
#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                            \
        }                                                                            \
    } while (false)
