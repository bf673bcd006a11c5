#pragma once

// Work that may end at once (a reply of a service on this computer, the
// prediction maps released) shows its progress dialog only when it is still
// running after this long: a window that shows and goes within a blink
// helps nobody, and one hidden before the window system gave it the
// keyboard could keep the keyboard from the text. The user's input waits
// meanwhile, and is delivered once the work ends or the dialog shows.
constexpr int kProgressDelayMs = 400;
