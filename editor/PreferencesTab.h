#pragma once

// The tabs of the preference window in their order; the window opens the
// Learning and Topics tabs from its tool bar.
enum class PreferencesTab { Speech = 0, English, Prediction, Learning, Topics, Advanced };
