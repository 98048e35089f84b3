#pragma once
// Icons by the names of the desktop's icon theme. Without a desktop (no
// platform theme, or one that names only the bare "hicolor" theme) the icons
// come from the theme every desktop installation carries, Adwaita.
//
// The fallback must be named before the first icon is looked up: the icon
// loader keeps each theme it has read with the themes it falls back to, so
// a message box shown before the fallback was named (its standard icon is
// looked up in the theme) would leave every later icon of that theme empty.

namespace platform::ui {

// Names the fallback theme when the desktop gives none; once named, a call
// changes nothing.
void InstallIconTheme();

} // namespace platform::ui
