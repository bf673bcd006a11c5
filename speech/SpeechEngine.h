#pragma once

#include <QString>
#include <QVector>

class UtteranceStream;

// An installed voice: its identifier (the voice's token) and its description.
struct SpeechVoice
{
    QString id;
    QString name;
};

// The synthesiser behind OSpeech. Rates are on the service's voice scale,
// -10 (slowest) to 10 (fastest), 0 being the voice's normal pace.
//
// All operations but synthesize run on the thread that owns the service;
// synthesize runs on the synthesis thread, one call at a time.
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;

    // Loads the synthesiser; 0, or -1 with a reason in `error`. Once it has
    // succeeded, a later call returns 0 at once.
    virtual int init(QString *error) = 0;

    virtual int sample_rate() const = 0;
    // Installed voices, in the engine's order.
    virtual QVector<SpeechVoice> voices() const = 0;
    // The voice used when none is chosen; an empty id when there is none.
    virtual SpeechVoice default_voice() const = 0;
    virtual int default_rate() const = 0;

    // Speaks `text` with the given voice and rate: 16-bit mono samples and
    // word marks (UTF-16 positions in `text`) go into `out`. Stops early when
    // `out` is cancelled. 0, or -1 with a reason in `error`. Does not finish
    // `out`; the caller does.
    virtual int synthesize(const QString &text, const QString &voice_id, int rate,
                           UtteranceStream &out, QString *error) = 0;
};
