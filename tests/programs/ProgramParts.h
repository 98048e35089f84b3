#pragma once
// Everything the program installs at start, with the frame's own NorFor data
// module; whatever the module and the registries hold is let go at the end.

#include "Qlmst/CreateFeedMixture.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/NorForDataShell.h"
#include "app/shell/ShellHooks.h"
#include "programs/InstallParts.h"

struct ProgramParts {
    ProgramParts()
    {
        shell::ClearWindowRegistry();
        qlmst::SetNewMixtureAsker({});
        InstallProgramParts();
        shell::InstallNorForDataShell();
    }
    ~ProgramParts()
    {
        if (shell::TShellNorFor *norFor = shell::ShellNorFor())
            norFor->FreeDataModule();
        shell::SetShellNorFor(nullptr);
        shell::ClearWindowRegistry();
        qlmst::SetNewMixtureAsker({});
    }
};
