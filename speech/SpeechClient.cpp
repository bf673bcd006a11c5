/*
 * Turns the service's callback interface into Qt signals for one client. speak registers the
 * static notify function with this object's address as its data, so the service's notice reaches
 * notify and then drain, which takes every queued notice and emits wordStarted or finished. The
 * destructor calls release so the registration does not outlive the object.
 */
#include "SpeechClient.h"

#include <QPointer>

SpeechClient::SpeechClient(OSpeech *speech, QObject *parent) : QObject(parent), speech_(speech) {}

SpeechClient::~SpeechClient()
{
    release();
}

int SpeechClient::speak(const QString &text)
{
    if (!speech_)
        return -1;
    // Registration comes before speak_text so this utterance's notices reach this client;
    // registered_ is set even if speak_text then fails, so release still unregisters.
    if (speech_->set_speech_end_callback(&SpeechClient::notify, reinterpret_cast<quintptr>(this)) != 0)
        return -1;
    registered_ = true;
    if (speech_->speak_text(text) != 0)
        return -1;
    speaking_ = true;
    return 0;
}

int SpeechClient::stop()
{
    if (!speech_ || !speaking_)
        return 0;
    return speech_->stop();
}

void SpeechClient::release()
{
    if (speech_ && registered_)
        speech_->unset_speech_callbacks(&SpeechClient::notify, reinterpret_cast<quintptr>(this));
    registered_ = false;
    speaking_ = false;
}

void SpeechClient::notify(quintptr, quintptr data)
{
    reinterpret_cast<SpeechClient *>(data)->drain();
}

void SpeechClient::drain()
{
    // A slot may delete this client; stop draining then.
    const QPointer<SpeechClient> alive(this);
    OSpeech *speech = speech_;
    while (alive) {
        const SpeechEventCode code = speech->get_speech_event();
        if (code == SPEECH_EVENT_NONE)
            return;
        if (code == SPEECH_EVENT_WORD_BOUNDARY) {
            int position = 0;
            int length = 0;
            if (speech->get_speech_word_params(&position, &length) == 0)
                emit wordStarted(position, length);
        } else if (code == SPEECH_EVENT_END_OF_STREAM) {
            speaking_ = false;
            emit finished();
        }
    }
}
