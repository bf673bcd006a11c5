#include "AudioSink.h"

#include "UtteranceStream.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QDebug>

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

DeviceSink::~DeviceSink()
{
    close();
}

bool DeviceSink::device_available()
{
    return !QAudioDeviceInfo::defaultOutputDevice().isNull();
}

int DeviceSink::open(int sample_rate)
{
    close();
    sample_rate_ = sample_rate;
    fed_ = 0;
    source_drained_ = false;
    fallback_.reset();
    if (open_device(sample_rate) != 0)
        fall_back();
    return 0;
}

int DeviceSink::open_device(int sample_rate)
{
    QAudioFormat format;
    format.setSampleRate(sample_rate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    if (info.isNull() || !info.isFormatSupported(format)) {
        qDebug() << "DeviceSink::open_device - no output device for" << sample_rate << "Hz mono";
        return -1;
    }
    output_ = new QAudioOutput(info, format);
    output_->setBufferSize(sample_rate / 5 * int(sizeof(qint16)));  // 200 ms
    device_ = output_->start();
    if (!device_ || output_->error() != QAudio::NoError) {
        qDebug() << "DeviceSink::open_device - the output device did not start, error"
                 << output_->error();
        close();
        return -1;
    }
    return 0;
}

void DeviceSink::fall_back()
{
    // Whatever the device still held counts as played.
    close();
    fallback_ = std::make_unique<SilentSink>();
    fallback_->open(sample_rate_);
    fallback_base_ = fed_;
}

void DeviceSink::feed(UtteranceStream &source)
{
    if (output_ && output_->error() != QAudio::NoError && output_->error() != QAudio::UnderrunError) {
        qDebug() << "DeviceSink::feed - the output device failed, error" << output_->error();
        fall_back();
    }
    if (fallback_) {
        fallback_->feed(source);
        return;
    }
    const int room = output_->bytesFree() / int(sizeof(qint16));
    chunk_.resize(size_t(std::max(0, room)));
    const int count = source.read(chunk_.data(), room);
    if (count > 0) {
        const qint64 bytes = qint64(count) * qint64(sizeof(qint16));
        const qint64 written = device_->write(reinterpret_cast<const char *>(chunk_.data()), bytes);
        if (written != bytes)
            qDebug() << "DeviceSink::feed - the device took" << written << "of" << bytes << "bytes";
        fed_ += count;
    }
    source_drained_ = source.all_read();
}

qint64 DeviceSink::played_samples()
{
    if (fallback_)
        return fallback_base_ + fallback_->played_samples();
    if (!output_)
        return fed_;
    // Once every sample is handed over and the device has run dry, all of it
    // has been heard.
    if (source_drained_ && output_->state() == QAudio::IdleState)
        return fed_;
    const qint64 played = output_->processedUSecs() * sample_rate_ / 1000000;
    return std::min(played, fed_);
}

void DeviceSink::close()
{
    if (output_) {
        output_->stop();
        delete output_;
    }
    output_ = nullptr;
    device_ = nullptr;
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
