#pragma once

#include "SpeechEngine.h"

// The espeak-ng synthesiser in retrieval mode: it hands over the samples and
// word events, and the service plays them. The library is process-wide; this
// class serialises every call into it.
class EspeakEngine : public SpeechEngine
{
public:
    EspeakEngine() = default;
    EspeakEngine(const EspeakEngine &) = delete;
    EspeakEngine &operator=(const EspeakEngine &) = delete;

    int init(QString *error) override;
    int sample_rate() const override { return sample_rate_; }
    QVector<SpeechVoice> voices() const override { return voices_; }
    SpeechVoice default_voice() const override { return default_voice_; }
    int default_rate() const override { return default_rate_; }
    int synthesize(const QString &text, const QString &voice_id, int rate,
                   UtteranceStream &out, QString *error) override;

    // Words per minute that espeak-ng gets for a rate on the voice scale.
    static int words_per_minute(int rate);

private:
    bool initialised_ = false;
    bool started_ = false;  // init has succeeded
    int sample_rate_ = 0;
    QVector<SpeechVoice> voices_;
    SpeechVoice default_voice_;
    int default_rate_ = 0;
};
