#pragma once
// The program's message dialog: every Swedish message and question goes
// through `ShowMessageDlg`. It passes the platform's message seam, so tests
// answer it with platform::ui::ScriptedMessages.

#include "platform/ui/MessageSeam.h"

#include <QString>

using platform::ui::TMsgDlgBtn;
using platform::ui::TMsgDlgButtons;
using platform::ui::TMsgDlgType;
using platform::ui::mtConfirmation;
using platform::ui::mtError;
using platform::ui::mtInformation;
using platform::ui::mtWarning;
using platform::ui::mbOKOnly;
using platform::ui::mbYesNo;
using platform::ui::mbOKCancel;
using platform::ui::mbYesCancel;
using platform::ui::mrOk;
using platform::ui::mrCancel;
using platform::ui::mrYes;
using platform::ui::mrNo;

// Shows `text` with the kind's caption ("Varning", "Fel", "Information",
// "Bekräfta") and icon, one button per member of `buttons` with the Swedish
// captions, centred on the main window (on the screen when there is none);
// returns the result of the button pressed (6 Yes, 7 No, 1 OK, 2 Cancel, ...).
// Enter presses OK, else Yes, else Retry; Escape presses Cancel, else No, else
// OK (nothing when the set lacks that member). A carriage return in the text
// breaks the line.
int ShowMessageDlg(const QString &text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0);

// The caption of a button of the program's dialog ("&Ja", "&Nej", "OK", ...).
QString MessageDlgButtonCaption(TMsgDlgBtn button);
