/*
 * Speaks queued entries one per pause: speak replaces the queue and speaks the first entry at
 * once, and each timeout of the single-shot timer speaks the next, restarting the timer only while
 * entries remain.
 */
#include "EntrySpeaker.h"

#include "OSpeech.h"
#include "SpeechClient.h"

EntrySpeaker::EntrySpeaker(OSpeech *speech, QObject *parent)
    : QObject(parent), speech_(speech), client_(new SpeechClient(speech, this))
{
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &EntrySpeaker::speak_next);
}

EntrySpeaker::~EntrySpeaker()
{
    pause_.stop();
    client_->stop();
}

void EntrySpeaker::speak(const QStringList &entries)
{
    waiting_.clear();
    // Stopped before refilling, so a timeout left from an earlier call cannot speak into the new
    // queue.
    pause_.stop();
    if (!speech_)
        return;
    for (const QString &entry : entries) {
        if (!entry.isEmpty())
            waiting_.append(entry);
    }
    speak_next();
}

void EntrySpeaker::speak_next()
{
    if (waiting_.isEmpty())
        return;
    const QString entry = waiting_.takeFirst();
    speech_->stop();
    client_->speak(entry);
    emit entrySpoken(entry);
    if (!waiting_.isEmpty())
        pause_.start();
}
