#pragma once
// Ways for the frame layer to reach the operator before, or without, any window.
// The program installs message boxes and dialogs; tests and tools keep the defaults.
#include <QString>
#include <functional>

namespace orvex {

struct FrameHooks {
    std::function<void(const QString&)> infoBox;     // information box with OK
    std::function<void(const QString&)> confirmBox;  // confirmation box with OK
    std::function<void(const QString&)> notice;      // the notice dialog ("<BR>" breaks lines)
    std::function<void(const QString&)> error;       // the message window's timed error
};
FrameHooks& Hooks();
void ShowInfoBox(const QString& text);
void ShowConfirmBox(const QString& text);
void ShowNotice(const QString& text);
// A run-time failure the operator must see; without a message window only the log has it.
void ReportError(const QString& text);

}  // namespace orvex
