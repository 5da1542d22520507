#pragma once

#include <QObject>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "ui/platform_services.h"

namespace kelvo {

// Runs one event handler as its own error boundary: a conversion or floating-point error ends the
// handler where it arises, keeps what it already did and is shown in the error box.
void RunGuarded(PlatformServices& services, const std::function<void()>& handler);

// Binds a handler to a signal so that every run of it is its own error boundary.
template <typename Sender, typename Signal>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, QObject* context,
                                       PlatformServices& services, std::function<void()> handler) {
    return QObject::connect(sender, signal, context, [&services, handler = std::move(handler)] {
        RunGuarded(services, handler);
    });
}

// Passes everything on to the platform, except that while a run is open each distinct error text
// is shown only at its first occurrence. For a handler that repeats one step thousands of times,
// where every repeat would stop on the same error box.
class ErrorsShownOnce : public PlatformServices {
  public:
    explicit ErrorsShownOnce(PlatformServices& services) : services_(services) {}

    // Opens a run for its lifetime; runs may nest, and the outermost one forgets the texts.
    class Run {
      public:
        explicit Run(ErrorsShownOnce& errors) : errors_(errors) { ++errors_.openRuns_; }
        ~Run() {
            if (--errors_.openRuns_ == 0)
                errors_.shown_.clear();
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

      private:
        ErrorsShownOnce& errors_;
    };

    [[nodiscard]] bool WasShown(const std::string& text) const { return shown_.contains(text); }

    void ShowError(std::string_view text) override;
    void ShowInfo(std::string_view text) override { services_.ShowInfo(text); }
    void Tone(int frequencyHz, int durationMs) override { services_.Tone(frequencyHz, durationMs); }
    void Open(std::string_view name) override { services_.Open(name); }
    [[nodiscard]] char DecimalSeparator() override { return services_.DecimalSeparator(); }

  private:
    PlatformServices& services_;
    int openRuns_ = 0;
    std::set<std::string, std::less<>> shown_;
};

} // namespace kelvo
