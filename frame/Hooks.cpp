/*
 * Sends operator messages through one process-wide set of replaceable callbacks, created on first
 * use; a message whose callback is empty goes to standard error as a line instead.
 */
#include "Hooks.h"

#include <cstdio>

namespace orvex {

FrameHooks& Hooks()
{
    static FrameHooks hooks;
    return hooks;
}

namespace {
void call(const std::function<void(const QString&)>& f, const QString& text)
{
    if (f) f(text);
    else std::fprintf(stderr, "%s\n", qPrintable(text));
}
}  // namespace

void ShowInfoBox(const QString& text) { call(Hooks().infoBox, text); }
void ShowConfirmBox(const QString& text) { call(Hooks().confirmBox, text); }
void ShowNotice(const QString& text) { call(Hooks().notice, text); }
void ReportError(const QString& text) { call(Hooks().error, text); }

}  // namespace orvex
