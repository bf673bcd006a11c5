#include "EspeakEngine.h"

#include "RuntimeLibrary.h"
#include "SpeechText.h"
#include "UtteranceStream.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// espeak-ng keeps global state: one lock for every call. The library is
// initialised by the first engine and stays so until the process ends:
// espeak-ng's own shut-down can wait forever for its internal thread, so a
// later engine (a speech service started again) uses the library as the
// first one left it.
std::mutex library_mutex;
bool library_initialised = false;
int library_sample_rate = 0;
QString library_voice;  // the voice loaded last

// The espeak-ng functions the engine calls. The library is opened when the
// first engine starts (on the thread that starts it), not with the program.
struct EspeakLibrary
{
    decltype(&espeak_Initialize) initialize = nullptr;
    decltype(&espeak_SetSynthCallback) set_synth_callback = nullptr;
    decltype(&espeak_ListVoices) list_voices = nullptr;
    decltype(&espeak_GetParameter) get_parameter = nullptr;
    decltype(&espeak_SetVoiceByName) set_voice_by_name = nullptr;
    decltype(&espeak_SetParameter) set_parameter = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
    QString error;  // why it cannot be used; empty when it can
};

const EspeakLibrary &espeak_library()
{
    static const EspeakLibrary library = [] {
        EspeakLibrary l;
        RuntimeLibrary so("libespeak-ng.so.1");
        if (!so.resolve(l.initialize, "espeak_Initialize")
            || !so.resolve(l.set_synth_callback, "espeak_SetSynthCallback")
            || !so.resolve(l.list_voices, "espeak_ListVoices")
            || !so.resolve(l.get_parameter, "espeak_GetParameter")
            || !so.resolve(l.set_voice_by_name, "espeak_SetVoiceByName")
            || !so.resolve(l.set_parameter, "espeak_SetParameter")
            || !so.resolve(l.synth, "espeak_Synth"))
            l.error = so.error();
        return l;
    }();
    return library;
}

// What the synthesis callback writes into; set while espeak_Synth runs.
struct SynthesisContext
{
    UtteranceStream *out = nullptr;
    QVector<int> offsets;
    int sample_rate = 0;
};
SynthesisContext *active_context = nullptr;

int synthesis_callback(short *wav, int count, espeak_EVENT *events)
{
    SynthesisContext *context = active_context;
    if (!context)
        return 1;
    for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type != espeakEVENT_WORD)
            continue;
        SpeechMark mark;
        mark.sample = qint64(e->audio_position) * context->sample_rate / 1000;
        code_points_to_utf16(context->offsets, e->text_position, e->length,
                             &mark.position, &mark.length);
        context->out->add_mark(mark);
    }
    if (wav && count > 0 && !context->out->write(wav, count))
        return 1;
    return context->out->cancelled() ? 1 : 0;
}

bool is_english(const espeak_VOICE *voice)
{
    // languages: a priority byte and a NUL-terminated name, repeated, ending
    // with a zero byte.
    for (const char *p = voice->languages; p && *p; p += 1 + qstrlen(p + 1) + 1) {
        const QByteArray language(p + 1);
        if (language == "en" || language.startsWith("en-"))
            return true;
    }
    return false;
}

} // namespace

int EspeakEngine::words_per_minute(int rate)
{
    return std::max(80, 12 * rate + 170);
}

int EspeakEngine::init(QString *error)
{
    std::lock_guard<std::mutex> lock(library_mutex);
    if (started_)
        return 0;
    const EspeakLibrary &espeak = espeak_library();
    if (!espeak.error.isEmpty()) {
        *error = QStringLiteral("espeak-ng could not be loaded (is libespeak-ng1 installed?): ")
            + espeak.error;
        return -1;
    }
    if (!library_initialised) {
        // Without the flag the library ends the process when its data
        // cannot be found.
        const int rate = espeak.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 50, nullptr,
                                           espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            *error = QStringLiteral("espeak-ng could not be initialised (is espeak-ng-data installed?)");
            return -1;
        }
        espeak.set_synth_callback(synthesis_callback);
        library_sample_rate = rate;
        library_initialised = true;
    }
    initialised_ = true;
    sample_rate_ = library_sample_rate;

    voices_.clear();
    for (const espeak_VOICE **v = espeak.list_voices(nullptr); v && *v; ++v) {
        if (!is_english(*v) || !(*v)->identifier || !(*v)->name)
            continue;
        voices_.append({QString::fromUtf8((*v)->identifier), QString::fromUtf8((*v)->name)});
    }
    default_voice_ = SpeechVoice();
    for (const SpeechVoice &voice : qAsConst(voices_)) {
        if (voice.id == QLatin1String("en") || voice.id.endsWith(QLatin1String("/en"))) {
            default_voice_ = voice;
            break;
        }
    }
    if (default_voice_.id.isEmpty() && !voices_.isEmpty())
        default_voice_ = voices_.first();
    if (default_voice_.id.isEmpty()) {
        *error = QStringLiteral("espeak-ng has no English voice installed");
        return -1;
    }
    default_rate_ = int(std::lround((espeak.get_parameter(espeakRATE, 0) - 170) / 12.0));
    default_rate_ = std::clamp(default_rate_, -10, 10);
    started_ = true;
    return 0;
}

int EspeakEngine::synthesize(const QString &text, const QString &voice_id, int rate,
                             UtteranceStream &out, QString *error)
{
    std::lock_guard<std::mutex> lock(library_mutex);
    if (!initialised_) {
        *error = QStringLiteral("espeak-ng is not initialised");
        return -1;
    }
    const EspeakLibrary &espeak = espeak_library();
    if (voice_id != library_voice) {
        const espeak_ERROR result = espeak.set_voice_by_name(voice_id.toUtf8().constData());
        if (result != EE_OK) {
            *error = QStringLiteral("voice %1 could not be loaded (%2)").arg(voice_id).arg(int(result));
            library_voice.clear();
            return -1;
        }
        library_voice = voice_id;
    }
    espeak.set_parameter(espeakRATE, words_per_minute(rate), 0);

    SynthesisContext context;
    context.out = &out;
    context.offsets = code_point_offsets(text);
    context.sample_rate = sample_rate_;
    active_context = &context;
    const QByteArray utf8 = text.toUtf8();
    const espeak_ERROR result = espeak.synth(utf8.constData(), size_t(utf8.size()) + 1, 0,
                                             POS_CHARACTER, 0, espeakCHARS_UTF8,
                                             nullptr, nullptr);
    active_context = nullptr;
    if (result != EE_OK && !out.cancelled()) {
        *error = QStringLiteral("espeak_Synth failed (%1)").arg(int(result));
        return -1;
    }
    return 0;
}
