#pragma once

class QWidget;

namespace mirevo::platform {

// Leaves the window's caption bar empty. An empty title alone is not enough: the toolkit writes the program's
// name into it. Nothing where the window system offers no way.
void showNoCaption(QWidget* window);

} // namespace mirevo::platform
