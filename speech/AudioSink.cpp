#include "AudioSink.h"

#include "RuntimeLibrary.h"
#include "UtteranceStream.h"

#include <QDebug>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

int SilentSink::open(int sample_rate)
{
    sample_rate_ = sample_rate;
    clock_.start();
    last_nsecs_ = 0;
    due_ = 0.0;
    played_ = 0;
    return 0;
}

void SilentSink::feed(UtteranceStream &source)
{
    const qint64 now = clock_.nsecsElapsed();
    due_ += double(now - last_nsecs_) * sample_rate_ * speed_ / 1e9;
    last_nsecs_ = now;
    const int wanted = int(std::min(due_, 1e9));
    const int taken = source.read(nullptr, wanted);
    played_ += taken;
    // Like a device that runs dry, the clock does not run ahead of the audio.
    due_ = taken < wanted ? 0.0 : due_ - taken;
}

namespace {

const int kChunkMs = 10;         // written per step
const int kChunksPerFeed = 3;
const int kServerBufferMs = 100;  // a write waits while this much is queued

// The sound server functions the device sink calls. The library is opened
// when a sink first looks for the server, not with the program.
struct PulseLibrary
{
    decltype(&pa_simple_new) simple_new = nullptr;
    decltype(&pa_simple_write) simple_write = nullptr;
    decltype(&pa_simple_flush) simple_flush = nullptr;
    decltype(&pa_simple_free) simple_free = nullptr;
    decltype(&pa_simple_get_latency) simple_get_latency = nullptr;
    decltype(&pa_strerror) error_text = nullptr;
    decltype(&pa_usec_to_bytes) usec_to_bytes = nullptr;
    QString error;  // why it cannot be used; empty when it can
};

const PulseLibrary &pulse_library()
{
    static const PulseLibrary library = [] {
        PulseLibrary l;
        RuntimeLibrary so("libpulse-simple.so.0");
        if (!so.resolve(l.simple_new, "pa_simple_new") || !so.resolve(l.simple_write, "pa_simple_write")
            || !so.resolve(l.simple_flush, "pa_simple_flush")
            || !so.resolve(l.simple_free, "pa_simple_free")
            || !so.resolve(l.simple_get_latency, "pa_simple_get_latency")
            || !so.resolve(l.error_text, "pa_strerror")
            || !so.resolve(l.usec_to_bytes, "pa_usec_to_bytes"))
            l.error = so.error();
        return l;
    }();
    return library;
}

QString server_error(int error)
{
    const PulseLibrary &pulse = pulse_library();
    return pulse.error.isEmpty() ? QString::fromUtf8(pulse.error_text(error)) : pulse.error;
}

pa_simple *connect_pulse(int sample_rate, int *error)
{
    const PulseLibrary &pulse = pulse_library();
    if (!pulse.error.isEmpty())
        return nullptr;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = uint32_t(sample_rate);
    spec.channels = 1;
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pulse.usec_to_bytes(kServerBufferMs * 1000, &spec));
    attributes.prebuf = uint32_t(pulse.usec_to_bytes(kChunkMs * 1000, &spec));
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(-1);
    return pulse.simple_new(nullptr, "Orvane Quillory", PA_STREAM_PLAYBACK, nullptr, "speech", &spec,
                         nullptr, &attributes, error);
}

} // namespace

DeviceSink::~DeviceSink()
{
    disconnect_server();
}

bool DeviceSink::device_available()
{
    int error = 0;
    pa_simple *server = connect_pulse(22050, &error);
    if (!server)
        return false;
    pulse_library().simple_free(server);
    return true;
}

bool DeviceSink::connect_server(int sample_rate)
{
    if (server_ && sample_rate == sample_rate_)
        return true;
    disconnect_server();
    int error = 0;
    server_ = connect_pulse(sample_rate, &error);
    if (!server_) {
        qDebug() << "DeviceSink::open - no sound server:" << server_error(error);
        return false;
    }
    return true;
}

void DeviceSink::disconnect_server()
{
    if (server_)
        pulse_library().simple_free(server_);
    server_ = nullptr;
}

int DeviceSink::open(int sample_rate)
{
    fallback_.reset();
    const bool connected = connect_server(sample_rate);
    sample_rate_ = sample_rate;
    written_ = 0;
    padding_ = 0;
    played_ = 0;
    clock_.start();
    if (!connected)
        fall_back();
    return 0;
}

void DeviceSink::fall_back()
{
    // Whatever the server still held counts as played.
    disconnect_server();
    fallback_ = std::make_unique<SilentSink>();
    fallback_->open(sample_rate_);
    fallback_base_ = written_;
}

bool DeviceSink::write(const qint16 *samples, int count)
{
    int error = 0;
    if (pulse_library().simple_write(server_, samples, size_t(count) * sizeof(qint16), &error) < 0) {
        qDebug() << "DeviceSink::write - the sound server failed:" << server_error(error);
        return false;
    }
    return true;
}

qint64 DeviceSink::update_played()
{
    int error = 0;
    const pa_usec_t latency = pulse_library().simple_get_latency(server_, &error);
    if (latency == pa_usec_t(-1))
        return -1;
    const qint64 queued = qint64(latency) * sample_rate_ / 1000000;
    played_ = std::clamp(written_ + padding_ - queued, played_, written_);
    return qint64(latency);
}

void DeviceSink::feed(UtteranceStream &source)
{
    if (fallback_) {
        fallback_->feed(source);
        return;
    }
    const int chunk = std::max(1, sample_rate_ * kChunkMs / 1000);
    chunk_.resize(size_t(chunk));
    // A write waits while the server's buffer is full, which paces the
    // playback thread to the sound; the played position is updated in between.
    for (int i = 0; i < kChunksPerFeed && !padding_; ++i) {
        const int count = source.read(chunk_.data(), chunk);
        if (count <= 0)
            break;
        if (!write(chunk_.data(), count)) {
            written_ += count;
            fall_back();
            return;
        }
        written_ += count;
        update_played();
    }
    if (!padding_ && source.all_read()) {
        // A little silence after the end, so that the server starts playing
        // even an utterance shorter than what it waits for before starting.
        std::fill(chunk_.begin(), chunk_.end(), qint16(0));
        if (!write(chunk_.data(), chunk)) {
            fall_back();
            return;
        }
        padding_ = chunk;
        // The server's latency keeps counting its own delay once the stream
        // has run dry, so the end is when the last sample is due to be heard.
        const qint64 latency_us = std::max<qint64>(0, update_played());
        end_at_ns_ = clock_.nsecsElapsed() + (latency_us - padding_ * 1000000 / sample_rate_) * 1000;
        return;
    }
    update_played();
    if (padding_ && clock_.nsecsElapsed() >= end_at_ns_)
        played_ = written_;
}

qint64 DeviceSink::played_samples()
{
    if (fallback_)
        return fallback_base_ + fallback_->played_samples();
    return played_;
}

void DeviceSink::close()
{
    int error = 0;
    // Stopped speech falls silent at once.
    if (server_)
        pulse_library().simple_flush(server_, &error);
    fallback_.reset();
}

AudioSinkFactory default_audio_sinks()
{
    return []() -> std::unique_ptr<AudioSink> {
        if (DeviceSink::device_available())
            return std::make_unique<DeviceSink>();
        qDebug() << "default_audio_sinks - no audio output device, speech plays silently";
        return std::make_unique<SilentSink>();
    };
}

AudioSinkFactory silent_audio_sinks(double speed)
{
    return [speed]() -> std::unique_ptr<AudioSink> { return std::make_unique<SilentSink>(speed); };
}
