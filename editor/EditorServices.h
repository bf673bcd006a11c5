#pragma once

class OPreferences;
class OSpeech;
class Prompter;

// The process-wide services the window code works with, built once by main
// and handed down; a test fills it with its own objects and fakes. Later
// pieces add their services here (spelling client, prediction engine,
// vocabulary repositories, function-key integration).
struct EditorServices
{
    OPreferences *prefs = nullptr;
    OSpeech *speech = nullptr;
    Prompter *prompter = nullptr;
};
