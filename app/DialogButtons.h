#pragma once
// The OK and "Avbryt" buttons at the foot of a small dialog: OK is the default
// button, OK accepts and "Avbryt" rejects the dialog. The box is added to the
// dialog's layout and returned, so a dialog can add a help button of its own.

class QBoxLayout;
class QDialog;
class QDialogButtonBox;

QDialogButtonBox *AddOkCancelButtons(QDialog &dialog, QBoxLayout &layout);
