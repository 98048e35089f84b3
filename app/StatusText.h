#pragma once
// Progress and hint texts in the first panel of a status bar.

#include <QString>

class QStatusBar;
class QLabel;

// The object name of the label that a frame adds to its status bar as its
// first panel. Without such a label the bar's own message area is the panel.
inline constexpr const char *kStatusPanel0 = "StatusPanel0";

// Puts `text` up to its first line feed into panel 0 of `bar` and repaints the
// bar at once; an empty text clears the panel. Without a bar nothing happens.
void ShowStatusText(QStatusBar *bar, const QString &text);

// The panel's current text (for the frame and tests).
QString StatusText(QStatusBar *bar);
