#pragma once

// One-day feeding checks: window, editor and their calculation.
// The one entry through which this folder offers its windows, dialogs and
// report forms to the frame: it registers them in app/shell's registries.
// programs/quelmira_main.cpp calls it at start, after the folders below.
void InstallEfk();
