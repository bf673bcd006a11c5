/*
 * Reads the kernel's figure for available memory from /proc/meminfo and wraps mlock and munlock
 * for page locking.
 */
#include "SystemMemory.h"

#include <QByteArray>
#include <QFile>

#include <sys/mman.h>

quint64 available_physical_memory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    // /proc files report a size of 0: read line by line until the end.
    while (true) {
        const QByteArray line = meminfo.readLine();
        if (line.isEmpty())
            break;
        if (!line.startsWith("MemAvailable:"))
            continue;
        // mid(13) skips the 13 bytes of "MemAvailable:".
        const QByteArray value = line.mid(13).trimmed(); // "24312368 kB"
        const int blank = value.indexOf(' ');
        bool ok = false;
        const quint64 kib = value.left(blank < 0 ? value.size() : blank).toULongLong(&ok);
        // The figure is given in KiB; a value that does not parse gives 0.
        return ok ? kib * 1024u : 0;
    }
    return 0;
}

bool lock_pages(const void *address, quint64 size)
{
    return mlock(address, static_cast<size_t>(size)) == 0;
}

bool unlock_pages(const void *address, quint64 size)
{
    return munlock(address, static_cast<size_t>(size)) == 0;
}
