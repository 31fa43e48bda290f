// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QDialog;

namespace quillow {

// Runs `dialog` as QDialog::exec() does, for a dialog that a shortcut opens: the keys typed
// after the shortcut that reached the program's windows before the dialog showed (while it
// was being made, a file dialog reading its folder) are not lost to the window the dialog
// then blocks, nor taken by its shortcuts, but given to the dialog, in order, once it shows.
int execTakingTypeAhead(QDialog& dialog);

}  // namespace quillow
