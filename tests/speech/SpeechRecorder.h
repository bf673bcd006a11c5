/*
 * Records, for tests, every notice the speech service queues, through a static callback whose data
 * value is the recorder's own address. notify drains get_speech_event until SPEECH_EVENT_NONE,
 * appending one Heard per notice. Along the way it flags a nonzero first argument, a call off the
 * GUI thread, word parameters that fail to load, and a word reported before playback reaches it.
 * register_with_service and unregister pass the same function and data, so the recorder must stay
 * alive while registered.
 */
#pragma once

#include "OSpeech.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QThread>
#include <QVector>

// A speaking client for tests: its notify function drains the service's
// notices into a list, as the editor's clients do.
struct Heard
{
    int code = 0;
    int position = -1;
    int length = -1;
    qint64 audio_ms = -1;  // where a word starts in the audio; not compared
    // Equality ignores audio_ms, so lists built with word() and end_of_speech() match recorded
    // notices whatever their timing.
    bool operator==(const Heard &other) const
    {
        return code == other.code && position == other.position && length == other.length;
    }
};

Q_DECLARE_METATYPE(Heard)

inline Heard word(int position, int length)
{
    return {SPEECH_EVENT_WORD_BOUNDARY, position, length};
}

inline Heard end_of_speech()
{
    return {SPEECH_EVENT_END_OF_STREAM, -1, -1};
}

// Lets QCOMPARE print a Heard, e.g. "word(6,3)" or "end"; QtTest frees the duplicated buffer.
inline char *toString(const Heard &heard)
{
    return qstrdup(heard.code == SPEECH_EVENT_WORD_BOUNDARY
                       ? QByteArray("word(" + QByteArray::number(heard.position) + ","
                                    + QByteArray::number(heard.length) + ")")
                       : QByteArray("end"));
}

struct SpeechRecorder
{
    explicit SpeechRecorder(OSpeech *speech) : speech(speech) {}

    static void notify(quintptr first, quintptr data)
    {
        // Recovers the recorder from the data value given at registration by data().
        SpeechRecorder *self = reinterpret_cast<SpeechRecorder *>(data);
        if (first != 0)
            self->bad_first_value = true;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            self->off_gui_thread = true;
        for (;;) {
            const SpeechEventCode code = self->speech->get_speech_event();
            if (code == SPEECH_EVENT_NONE)
                break;
            Heard heard;
            heard.code = code;
            if (code == SPEECH_EVENT_WORD_BOUNDARY) {
                if (self->speech->get_speech_word_params(&heard.position, &heard.length) != 0)
                    self->missing_params = true;
                heard.audio_ms = self->speech->last_word_audio_ms();
                const qint64 position = self->speech->playback_position_ms();
                // A known (non-negative) playback position behind the word's audio start marks the
                // word as early; position 120 ms with the word at 300 ms sets before_audio.
                if (position >= 0 && position < self->speech->last_word_audio_ms())
                    self->before_audio = true;
            }
            self->heard.append(heard);
        }
    }

    int register_with_service() { return speech->set_speech_end_callback(&notify, data()); }
    int unregister() { return speech->unset_speech_callbacks(&notify, data()); }
    quintptr data() { return reinterpret_cast<quintptr>(this); }

    // Ends are counted by equality with end_of_speech(), and every other notice counts as a word.
    int ends() const { return int(heard.count(end_of_speech())); }
    int words() const { return int(heard.size()) - ends(); }

    OSpeech *speech;
    QVector<Heard> heard;
    bool bad_first_value = false;
    bool missing_params = false;
    bool before_audio = false;  // a word came before the audio that speaks it
    bool off_gui_thread = false;
};
