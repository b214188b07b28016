#pragma once

class QAbstractButton;

namespace mirevo::widgets {

// Enter and Return press the button as Space does, as they do tool buttons and links elsewhere on the desktop;
// the key goes no further, so a dialog's default button does not take it.
void pressOnEnter(QAbstractButton* button);

} // namespace mirevo::widgets
