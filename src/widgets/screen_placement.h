#pragma once

class QWidget;

namespace mirevo::widgets {

// Centres the top-level `window` on its screen's free area, first made no larger than that area, caption bar
// included: at a large scale a design size is taller than a small screen.
void placeOnScreen(QWidget& window);

} // namespace mirevo::widgets
