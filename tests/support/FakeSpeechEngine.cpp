/*
 * Produces silence whose length follows the text, with a word mark at the start of each run of
 * non-blank characters. It records what each synthesis was asked for under a mutex, so a test
 * thread can read the values after a synthesis that ran on another thread. init fails only when
 * the options say so.
 */
#include "FakeSpeechEngine.h"

#include "UtteranceStream.h"

#include <QThread>

#include <vector>

int FakeSpeechEngine::init(QString *error)
{
    if (options_.fail_init) {
        *error = QStringLiteral("the fake engine was told to fail");
        return -1;
    }
    return 0;
}

SpeechVoice FakeSpeechEngine::default_voice() const
{
    // An index of -1, or any index outside voices, gives an empty voice.
    if (options_.default_voice < 0 || options_.default_voice >= options_.voices.size())
        return SpeechVoice();
    return options_.voices.at(options_.default_voice);
}

int FakeSpeechEngine::synthesize(const QString &text, const QString &voice_id, int rate,
                                 UtteranceStream &out, QString *)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_text_ = text;
        last_voice_ = voice_id;
        last_rate_ = rate;
        // Captures which thread ran the synthesis.
        last_thread_ = QThread::currentThread();
    }
    const qint64 unit = options_.samples_per_unit;
    for (int i = 0; i < text.size();) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        // Each mark holds the sample offset, the text index and the length. For "hi you" with 160
        // samples per unit, the marks are {0, 0, 2} and {480, 3, 3}.
        out.add_mark({i * unit, i, end - i});
        i = end;
    }
    const std::vector<qint16> silence(size_t(unit), 0);
    // One block of silence per UTF-16 unit, so the example above gives 960 samples. The loop stops
    // early when the stream refuses a write, and the result is still 0.
    for (int i = 0; i < text.size(); ++i) {
        if (!out.write(silence.data(), int(silence.size())))
            break;
    }
    return 0;
}

QString FakeSpeechEngine::last_text() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_text_;
}

QString FakeSpeechEngine::last_voice() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_voice_;
}

int FakeSpeechEngine::last_rate() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_rate_;
}

QThread *FakeSpeechEngine::last_thread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_thread_;
}
