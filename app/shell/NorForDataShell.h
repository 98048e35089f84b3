#pragma once
// Connects the NorFor data module to the frame: the data module's part of the
// frame's hooks and the herd feed-mixture update.

namespace shell {

// Installs both hooks (called once at start).
void InstallNorForDataShell();

} // namespace shell
