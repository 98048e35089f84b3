#pragma once

// The shared report routines' entry: registers with the frame what every
// part prints with. programs/quelmira_main.cpp calls it first of the installs.
void InstallReports();
