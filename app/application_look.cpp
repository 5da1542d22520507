/*
 * Sets the program's name, the Fusion style, an 11-point pixel font and the application glyph as
 * the window icon, for all later windows.
 */
#include "app/application_look.h"

#include <QApplication>
#include <QStyleFactory>

#include "app/art/glyphs.h"
#include "ui/look.h"

namespace kelvo {

void SetApplicationLook() {
    QApplication::setApplicationName(QStringLiteral("Kelvo Calculator"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(PixelFont(11));
    QApplication::setWindowIcon(GlyphIcon(Glyph::Application));
}

} // namespace kelvo
