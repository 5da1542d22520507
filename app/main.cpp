/*
 * Tunes the heap before the QApplication exists, applies the shared look, creates every window
 * against one set of desktop services and shows the main form.
 */
#include <QApplication>

#include "app/application_look.h"
#include "app/desktop_services.h"
#include "app/heap_tuning.h"
#include "app/windows.h"

int main(int argc, char* argv[]) {
    kelvo::KeepLargeBlocksInHeap();
    QApplication app(argc, argv);
    kelvo::SetApplicationLook();
    QGuiApplication::setDesktopFileName(QStringLiteral("example.kelvo.Calculator"));

    kelvo::DesktopServices services;
    const kelvo::Windows windows = kelvo::CreateWindows(services);
    windows.MainForm->show();
    return QApplication::exec();
}
