#pragma once
// A new user's first start with the print centre installed: the frame shown,
// the first herd created through the scripted herd dialog, the shipped images
// in the data folder. The print centre's registrations are removed at the end.

#include "../../app/shell/ShellTestEnv.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/MainWindow.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/centre/Install.h"

namespace newuser {

struct Unregister {
    ~Unregister()
    {
        shell::UnregisterWindow(shell::wnd::PrintCentral);
        shell::UnregisterWindow(shell::wnd::AnvInst);
        shell::UnregisterWindow(shell::wnd::Memo);
        for (int g : {0, 2, 7, 8, 9, 10})
            for (int r = 0; r <= 4; ++r)
                shell::UnregisterReportForm(g, r);
    }
};

struct NewUserFrame {
    shelltest::ShellDbEnv env;
    shelltest::GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    platform::ui::ScriptedMessages messages;
    shelltest::DialogScript script;
    Unregister unregister;
    shell::TMainForm frame;

    NewUserFrame()
    {
        InstallPrintCentre();
        frame.SplashMilliseconds = 0;
        frame.show();
        shelltest::ScriptFirstHerd(script);
        frame.FirstActivation();
        QDir().mkpath(Globals->ImagesPath());
        for (const QFileInfo &f : QDir(testsupport::sourceDir() + QStringLiteral("/data/Images")).entryInfoList(QDir::Files))
            QFile::copy(f.filePath(), Globals->ImagesPath() + QLatin1Char('/') + f.fileName());
    }
};

} // namespace newuser
