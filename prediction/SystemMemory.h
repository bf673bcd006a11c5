#pragma once

#include <QtGlobal>

// Memory facts and page locking of the platform.

// Physical memory available for new work, in bytes (MemAvailable of
// /proc/meminfo); 0 when it cannot be read.
quint64 available_physical_memory();

// Asks for a working set between the two sizes. Linux has no such limit to
// raise: the call only reports false so that the caller logs it.
bool set_process_working_set_size(quint64 minimum, quint64 maximum);

// Locks or unlocks a range of pages in memory; false on failure (errno set).
bool lock_pages(const void *address, quint64 size);
bool unlock_pages(const void *address, quint64 size);
