#pragma once

#include "AudioSink.h"

#include <atomic>
#include <memory>

// Silent sinks that let a test wait until the speech service has nothing
// more to report. The playback thread closes its sink once for every
// utterance it was given (played to its end, stopped or replaced), after the
// last notice of that utterance was posted; once as many closes as spoken
// utterances were seen and the GUI thread's posted events were delivered,
// no notice is on its way any more.
class WatchedSinks
{
public:
    explicit WatchedSinks(double speed);

    // The factory to hand the service.
    AudioSinkFactory factory() const;
    // Utterances whose sink was closed so far.
    int closed() const;
    // Waits (up to timeout_ms) until `utterances` utterances were closed,
    // then delivers every notice already posted to the GUI thread. False on
    // timeout.
    bool quiet(int utterances, int timeout_ms = 10000) const;
    // How long the audio played of the last utterance closed lasts, in ms
    // of audio; -1 before the first.
    qint64 last_played_ms() const;

private:
    double speed_;
    std::shared_ptr<std::atomic<int>> closed_;
    std::shared_ptr<std::atomic<qint64>> last_played_ms_;
};
