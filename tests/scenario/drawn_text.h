#pragma once

#include <QString>

class QWidget;

namespace kelvo::scenario {

// The characters a widget draws when it paints, in the order it draws them: what a person reads
// in it, including an input method's composition, which no public call of a line edit returns.
[[nodiscard]] QString DrawnText(QWidget* widget);

} // namespace kelvo::scenario
