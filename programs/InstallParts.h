#pragma once
// What the program installs before its frame starts: each folder above the
// frame registers its windows, dialogs and report forms in app/shell's
// registries, from the bottom up, and the frame's own dialogs of the folders
// below it (the calculation choice, the synchronisation) are registered with
// them. The program's main and the end-to-end tests call it alike.
void InstallProgramParts();
