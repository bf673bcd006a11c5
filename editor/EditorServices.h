#pragma once

class ConnectionManager;
class OPreferences;
class OSpeech;
class Prompter;

// The process-wide services the window code works with, built once by main
// and handed down; the window and the pages reach them only through this
// struct. A test fills it with its own objects and fakes; a null service is
// one the test does without.
struct EditorServices
{
    OPreferences *prefs = nullptr;
    OSpeech *speech = nullptr;
    Prompter *prompter = nullptr;
    // The spelling service client (the correction lends it the window).
    ConnectionManager *spelling = nullptr;

    // Vocabulary: learning and topics (the main window initialises it), and
    // the word descriptions shown by the description and prediction windows
    // (the main window loads them).
    class WpLearning *learning = nullptr;
    class ExamplesRepo *examples = nullptr;
    // The personal dictionary (its words are never marked; the English page
    // edits it).
    class PersonalDictionary *personal = nullptr;

    // Word prediction: the ranking engine and the map store it reads (the
    // prediction switch loads and releases them), the English word lists and
    // the everyday words its rules and ranking consult (loaded with it).
    class WpAlgo *wp_algo = nullptr;
    class WordCompletionMap *prediction_map = nullptr;
    class EnglishDictionary *english = nullptr;
    class CommonWordSet *common_words = nullptr;
    // The abbreviations after which a full stop ends no phrase (reading
    // aloud, and the sentence start of the prediction).
    const class AbbreviationMap *abbreviations = nullptr;

    // Function keys in other applications: the platform's way to watch them
    // (main chooses it); the window makes its hook from it. None: no keys.
    class FKeyPlatform *fkeys = nullptr;
};
