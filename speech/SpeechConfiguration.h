#pragma once

#include <QString>

// The configured voice description and rate text, as the settings store
// holds them; both empty when the store is not available.
void read_speech_configuration(QString *voice, QString *rate);
