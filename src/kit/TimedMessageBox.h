#pragma once

#include "kit/WindowRegistry.h"

#include <QString>

#include <cstdint>
#include <optional>

// A message box with an OK button that closes itself after a time-out. It always runs on the GUI thread;
// a caller on another thread blocks until the box is gone, or until the program shuts down.
namespace kit {

constexpr int kMessageBoxNotShown = 0;
constexpr int kMessageBoxOk = 1;
constexpr int kMessageBoxTimedOut = 32000;

// Shows the box owned by `owner` (0 = no owner) and returns kMessageBoxOk when OK closed it,
// kMessageBoxTimedOut when the time-out did, kMessageBoxNotShown when no box could be shown (no
// application, an owner handle that names no window, or shutdown). A time-out of 0 or below never expires.
int ShowTimedMessageBox(WindowHandle owner, const QString& text, const QString& title, std::uint32_t style,
                        int timeoutMs);

// Shutdown: closes the open boxes and releases every waiting caller with kMessageBoxNotShown; later calls
// show nothing. Runs by itself when the application is about to quit.
void CloseMessageBoxesForShutdown();

// Test hooks. An answer closes the next box as soon as it is shown, as if OK were pressed or the time ran
// out; without one the box behaves normally.
enum class MessageBoxAnswer { PressOk, TimeOut };
void SetNextMessageBoxAnswerForTesting(std::optional<MessageBoxAnswer> answer);
// Answers every box from now on until reset with std::nullopt (the next answer, when set, goes first).
void SetStandingMessageBoxAnswerForTesting(std::optional<MessageBoxAnswer> answer);
void ResetMessageBoxShutdownForTesting();

struct ShownMessageBox
{
    QString title;
    QString text;
    WindowHandle owner = 0;
    std::uint32_t style = 0;
    int timeoutMs = 0;
};
// The box shown last (title, text and owner as given) and how many boxes have been shown in all.
ShownMessageBox LastShownMessageBoxForTesting();
int ShownMessageBoxCountForTesting();
// Callers on other threads that are blocked waiting for their box.
int WaitingMessageBoxCallersForTesting();

} // namespace kit
