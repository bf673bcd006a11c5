#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class OSpeech;
class SpeechClient;

// Speaks the entries of a list one after another, 1500 ms apart, without
// holding up the window: each entry stops any speech and is spoken; a timer
// of the owner's starts the next. Destroyed with its owner, it speaks
// nothing more and removes only its own speech registration.
class EntrySpeaker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 1500;

    EntrySpeaker(OSpeech *speech, QObject *parent);
    ~EntrySpeaker() override;

    // Speaks the non-empty entries in order; entries still waiting from an
    // earlier call are dropped. Nothing happens without a speech service.
    void speak(const QStringList &entries);
    // Entries not yet spoken.
    QStringList waiting() const { return waiting_; }

signals:
    // An entry was handed to the speech service.
    void entrySpoken(const QString &entry);

private:
    void speak_next();

    OSpeech *speech_;
    SpeechClient *client_;
    QTimer pause_;
    QStringList waiting_;
};
