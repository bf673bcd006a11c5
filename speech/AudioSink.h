#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class UtteranceStream;

// Where the samples of an utterance are played. A sink is created, used and
// destroyed on the playback thread.
class AudioSink
{
public:
    virtual ~AudioSink() = default;

    // Starts a new stream of 16-bit mono samples; 0 or -1.
    virtual int open(int sample_rate) = 0;
    // Moves as much audio from `source` as the sink takes now.
    virtual void feed(UtteranceStream &source) = 0;
    // Samples of the current stream played so far.
    virtual qint64 played_samples() = 0;
    virtual void close() = 0;
    // Seconds of audio played per second of wall time.
    virtual double speed() const { return 1.0; }
};

using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;

// Plays nothing but consumes the audio at `speed` times real-time pace, so
// word and end notices come as they would on a device. Used where there is
// no audio device; tests run it faster.
class SilentSink : public AudioSink
{
public:
    explicit SilentSink(double speed = 1.0) : speed_(speed) {}

    int open(int sample_rate) override;
    void feed(UtteranceStream &source) override;
    qint64 played_samples() override { return played_; }
    void close() override {}
    double speed() const override { return speed_; }

private:
    const double speed_;
    int sample_rate_ = 0;
    QElapsedTimer clock_;
    qint64 last_nsecs_ = 0;
    double due_ = 0.0;
    qint64 played_ = 0;
};

// Plays through the sound server (PulseAudio, or PipeWire's PulseAudio
// service). The played position is what has been written less the latency
// the server reports, so a word is reported when it is heard. When there is
// no server, or it fails while playing, the rest goes to a silent sink, so
// speaking still ends with every notice.
class DeviceSink : public AudioSink
{
public:
    DeviceSink() = default;
    ~DeviceSink() override;
    DeviceSink(const DeviceSink &) = delete;
    DeviceSink &operator=(const DeviceSink &) = delete;

    int open(int sample_rate) override;
    void feed(UtteranceStream &source) override;
    qint64 played_samples() override;
    void close() override;

    // Whether a sound server takes a connection.
    static bool device_available();

private:
    bool connect_server(int sample_rate);
    void disconnect_server();
    void fall_back();
    bool write(const qint16 *samples, int count);
    // Updates the played position; the server's latency in µs, or -1.
    qint64 update_played();

    struct pa_simple *server_ = nullptr;
    int sample_rate_ = 0;
    qint64 written_ = 0;  // samples of the utterance
    qint64 padding_ = 0;  // silence written after its end
    qint64 played_ = 0;
    QElapsedTimer clock_;
    qint64 end_at_ns_ = 0;  // when the last sample is heard, once all is written
    std::vector<qint16> chunk_;
    std::unique_ptr<SilentSink> fallback_;
    qint64 fallback_base_ = 0;
};

// The device sink when a sound server exists, else the silent sink.
AudioSinkFactory default_audio_sinks();
// Always the silent sink at the given speed.
AudioSinkFactory silent_audio_sinks(double speed);
