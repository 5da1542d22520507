/*
 * Builds fixed-size secondary top-level windows that are centred on the primary screen and filled
 * with the button colour, plus a child widget that paints through a stored callback. Visible
 * windows of this kind do not keep the program running.
 */
#include "app/auxiliary_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/look.h"

namespace kelvo {

AuxiliaryWindow::AuxiliaryWindow(const char* name, const QString& caption, QSize clientSize)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QString::fromLatin1(name));
    // Closing the main window ends the program, whichever of these are shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    setFont(PixelFont(11));
    // The window background takes the button colour; autofill on the next lines makes Qt paint it.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    // This centres using the fixed size set above, so setFixedSize must come first; with no
    // primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// raise and activateWindow bring an already-open window forward, not just a hidden one.
void AuxiliaryWindow::ShowInFront() {
    show();
    raise();
    activateWindow();
}

ChartImage::ChartImage(QWidget* parent, const QRect& geometry, Painter paint)
    : QWidget(parent), paint_(paint) {
    setObjectName(QStringLiteral("Image1"));
    setGeometry(geometry);
}

void ChartImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_(painter);
}

} // namespace kelvo
