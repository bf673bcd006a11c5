#pragma once

#include "OSpeech.h"

#include <QObject>
#include <QString>

// One speaking client of the speech service as a QObject: it registers its
// own notify function just before it speaks and turns the service's notices
// into signals on the GUI thread. Each window part that speaks (reading, a
// suggestion row, the prediction window, the description window, the speech
// page) owns one. The last registration wins: when another client speaks,
// this one hears an end notice and then nothing more until it speaks again.
class SpeechClient : public QObject
{
    Q_OBJECT
public:
    explicit SpeechClient(OSpeech *speech, QObject *parent = nullptr);
    ~SpeechClient() override;

    // Registers this client and speaks text; 0 or -1 (no service, or the
    // service refused).
    int speak(const QString &text);
    // Stops the speech when this client is the one speaking; 0 or -1.
    int stop();
    // Removes this client's registration (never another client's).
    void release();

    // True from a successful speak() until its end notice arrived.
    bool speaking() const { return speaking_; }
    OSpeech *service() const { return speech_; }

signals:
    // A word of the spoken text starts playing: its position and length in
    // UTF-16 units of the text given to speak().
    void wordStarted(int position, int length);
    // The speech ended: played to its end, stopped, or replaced by another
    // client's speech.
    void finished();

private:
    static void notify(quintptr first, quintptr data);
    void drain();

    OSpeech *speech_;
    bool registered_ = false;
    bool speaking_ = false;
};
