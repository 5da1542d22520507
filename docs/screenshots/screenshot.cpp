#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/application_look.h"
#include "scenario_runner.h"

namespace {

// The window as it shows on screen, with the dialogs it owns (the find dialog) drawn over it
// where they stand, each in a thin frame since no window manager draws one under Xvfb.
[[nodiscard]] QPixmap GrabWithDialogs(QWidget& window) {
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || other->parentWidget() == nullptr ||
            other->parentWidget()->window() != &window)
            continue;
        const QPoint at = other->geometry().topLeft() - window.geometry().topLeft();
        painter.drawPixmap(at, other->grab());
        painter.setPen(other->palette().color(QPalette::Shadow));
        painter.drawRect(QRect(at, other->size()).adjusted(-1, -1, 0, 0));
    }
    return picture;
}

} // namespace

// kelvo-screenshot SCENARIO WINDOW FILE [WINDOW FILE]...: runs the scenario (its checks too),
// then writes each named window as a PNG file.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kelvo::SetApplicationLook();

    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: kelvo-screenshot SCENARIO WINDOW FILE [WINDOW FILE]...\n";
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::cerr << argv[1] << ": cannot open the file\n";
        return 1;
    }
    kelvo::scenario::ScenarioRunner runner;
    std::optional<kelvo::scenario::Failure> failure;
    try {
        failure = runner.Run(kelvo::scenario::ParseScript(input));
    } catch (const std::runtime_error& error) {
        failure = kelvo::scenario::Failure{0, error.what()};
    }
    if (failure) {
        std::cerr << argv[1] << ':' << failure->line << ": " << failure->message << '\n';
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        QWidget* window = runner.FindControl(argv[i]);
        if (window == nullptr || !window->isWindow() || !window->isVisible()) {
            std::cerr << argv[i] << ": no such window on screen\n";
            return 1;
        }
        if (!GrabWithDialogs(*window).save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::cerr << argv[i + 1] << ": cannot write the picture\n";
            return 1;
        }
    }
    return 0;
}
