#ifndef QUILLORY_APP_STOPFLAG_H
#define QUILLORY_APP_STOPFLAG_H

// The main window's stop flag for the data loaders: a byte it owns, whose
// address the loaders get and poll between steps on their own threads (read
// atomically). A null flag never stops.
inline bool stop_requested(const char *stop_loading)
{
    return stop_loading && __atomic_load_n(stop_loading, __ATOMIC_RELAXED) != 0;
}

// A loader's own stop flag, set from another thread (read atomically). A null
// flag never stops.
inline bool stop_requested(const bool *stop)
{
    return stop && __atomic_load_n(stop, __ATOMIC_RELAXED);
}

#endif
