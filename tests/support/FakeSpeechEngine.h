#pragma once

#include "SpeechEngine.h"

#include <mutex>

class QThread;

// An in-memory synthesiser for tests: every UTF-16 unit of the text lasts
// `samples_per_unit` samples of silence, and each run of non-blank
// characters is a word whose mark lies at its first unit.
class FakeSpeechEngine : public SpeechEngine
{
public:
    struct Options
    {
        QVector<SpeechVoice> voices{{QStringLiteral("fake/one"), QStringLiteral("Voice One")},
                                    {QStringLiteral("fake/two"), QStringLiteral("Voice Two")}};
        int default_voice = 0;  // index into voices; -1: none
        int default_rate = 0;
        int sample_rate = 16000;
        int samples_per_unit = 160;
        bool fail_init = false;
    };

    FakeSpeechEngine() = default;
    explicit FakeSpeechEngine(const Options &options) : options_(options) {}

    int init(QString *error) override;
    int sample_rate() const override { return options_.sample_rate; }
    QVector<SpeechVoice> voices() const override { return options_.voices; }
    SpeechVoice default_voice() const override;
    int default_rate() const override { return options_.default_rate; }
    int synthesize(const QString &text, const QString &voice_id, int rate,
                   UtteranceStream &out, QString *error) override;

    // What the last synthesis was asked for (read after it has finished).
    QString last_text() const;
    QString last_voice() const;
    int last_rate() const;
    QThread *last_thread() const;

private:
    Options options_;
    mutable std::mutex mutex_;
    QString last_text_;
    QString last_voice_;
    int last_rate_ = 0;
    QThread *last_thread_ = nullptr;
};
