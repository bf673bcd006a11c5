#pragma once

#include <QtGlobal>

// Memory facts and page locking of the platform.

// Physical memory available for new work, in bytes (MemAvailable of
// /proc/meminfo); 0 when it cannot be read.
quint64 available_physical_memory();

// Locks or unlocks a range of pages in memory (mlock, munlock); false on
// failure (errno set).
bool lock_pages(const void *address, quint64 size);
bool unlock_pages(const void *address, quint64 size);
