// The tagged Brown corpus as the data generator and the tagger evaluation
// read it: one sentence per non-blank line of the files ca01..cr09.
#pragma once

#include "DataGen.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace datagen {

// The tagger model is built from the first sentences; the rest is held out.
constexpr size_t kModelSentences = 35000;

// Reads the 500 corpus files of dir, in name order; false (with a critical
// log line) when a file is missing or unreadable.
bool readBrownDir(const QString &dir, std::vector<TaggedSentence> &out);

} // namespace datagen
