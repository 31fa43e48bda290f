// SPDX-License-Identifier: MIT
#pragma once

namespace quillow {

// Accessibility tools (screen readers, UI test tools reading through AT-SPI) read the text
// boxes through these interfaces: the boxes keep the text their Qt base class would show
// empty, so the interfaces Qt gives them would report no text. Text, caret and selection are
// answered from the box's own store a slice at a time, in UTF-16 units of the text as the box
// reads it back; role, name and the other properties stay what Qt gives the base class.
//
// Installs the interfaces of JoinedTextEdit, LongLineEdit and LineEdit; call once the
// QApplication exists.
void installTextBoxAccessibility();

}  // namespace quillow
