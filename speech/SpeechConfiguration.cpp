#include "SpeechConfiguration.h"

// PENDING: the settings store is not on main yet; until then nothing is
// configured, so the service starts with the default voice at its own rate.
void read_speech_configuration(QString *voice, QString *rate)
{
    voice->clear();
    rate->clear();
}
