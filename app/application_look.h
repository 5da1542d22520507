#pragma once

namespace kelvo {

// The program's name, style, font and window icon, set once the QApplication exists: the
// program, the scenario runner, the screenshots and the benchmarks all look the same.
void SetApplicationLook();

} // namespace kelvo
