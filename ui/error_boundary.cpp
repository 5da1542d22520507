/*
 * Catches a handler's conversion and floating-point errors for the error box, and shows each error
 * text once while a run is open.
 */
#include "ui/error_boundary.h"

#include "ui/platform_services.h"

namespace kelvo {

void RunGuarded(PlatformServices& services, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ConversionError& error) {
        services.ShowError(ErrorBoxText(error.what()));
    } catch (const FloatError& error) {
        services.ShowError(ErrorBoxText(error.what()));
    }
}

void ErrorsShownOnce::ShowError(std::string_view text) {
    // Outside a run nothing is recorded; inside one, a text already in the set fails to insert and
    // is skipped.
    if (openRuns_ > 0 && !shown_.emplace(text).second)
        return;
    services_.ShowError(text);
}

} // namespace kelvo
