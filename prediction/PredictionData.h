#pragma once

#include "StopFlag.h"

#include <QtGlobal>

// Helpers shared by the readers of the prediction data.

// One-at-a-time hash of a key's bytes, each byte taken as a signed value
// (bytes from 0x80 subtract). The prediction map store uses 64007 buckets,
// the n-gram tables of phonetic completion 18013.
inline quint32 prediction_hash_step(quint32 h, char byte)
{
    h += static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(byte)));
    h *= 1025u;
    return h ^ (h >> 6);
}

inline quint32 prediction_hash_finish(quint32 h)
{
    h *= 9u;
    h ^= h >> 11;
    return h * 32769u;
}

inline quint32 prediction_hash(const char *key, int length)
{
    quint32 h = 0;
    for (int i = 0; i < length; ++i)
        h = prediction_hash_step(h, key[i]);
    return prediction_hash_finish(h);
}

constexpr quint32 kPredictionMapBuckets = 64007;
constexpr quint32 kNgramBuckets = 18013;


enum class CountParse { Ok, NotPositive, Malformed };

// Reads the decimal count of a data line or token: an optional sign and
// digits filling the whole text. Counts must be below 2^31.
inline CountParse parse_count(const char *text, int length, qint32 *count)
{
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= length)
        return CountParse::Malformed;
    qint64 value = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return CountParse::Malformed;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFF)
            return CountParse::Malformed;
    }
    if (negative || value == 0)
        return CountParse::NotPositive;
    *count = static_cast<qint32>(value);
    return CountParse::Ok;
}
