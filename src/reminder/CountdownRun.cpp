#include "reminder/CountdownRun.h"

#include "kit/ChoiceboxEx.h"
#include "kit/ComboboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/FormWindow.h"
#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "platform/HttpTransfer.h"
#include "reminder/Gbk.h"
#include "reminder/ProgramWindows.h"
#include "runtime/Numbers.h"
#include "runtime/Wait.h"
#include "util/DesktopWindows.h"
#include "util/SpeakViaInet.h"

#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace reminder {

namespace {

// The window whose run is in progress; null when none (or when its window went).
QPointer<kit::FormWindow>& RunningWindow()
{
    static QPointer<kit::FormWindow> window;
    return window;
}

bool StillOpen(const QPointer<kit::FormWindow>& window)
{
    return window && !window->DestroyRequested() && !MessageLoopEndRequested();
}

template <class Control> QPointer<Control> Find(kit::FormWindow* window, const char* name)
{
    return window->findChild<Control*>(QString::fromUtf8(name));
}

// Speaks the notice with its request on a thread of its own, so that the windows keep handling events
// meanwhile; closing the window or ending the program gives the request up at once.
void SpeakWhileWindowOpen(kit::FormWindow* window, const runtime::Text& notice)
{
    const auto cancellation = std::make_shared<platform::HttpCancellation>();
    runtime::RunProcessingMessagesUnless(
        [&notice, cancellation] {
            platform::HttpTransferLimits limits;
            limits.cancellation = cancellation;
            const platform::ScopedHttpTransferLimits scope(limits);
            util::SpeakViaInet(notice);
        },
        [cancellation] { cancellation->Cancel(); }, window, &kit::FormWindow::destroying);
}

} // namespace

std::int64_t UnitMilliseconds(int unit)
{
    switch (unit) {
    case kUnitSeconds:
        return 1000;
    case kUnitMinutes:
        return 60000;
    case kUnitHours:
        return 3600000;
    default:
        return 0;
    }
}

std::int64_t CountdownInterval(int unit, const runtime::Text& intervalText)
{
    const std::int64_t perUnit = UnitMilliseconds(unit);
    if (perUnit == 0)
        return 0;
    return static_cast<std::int64_t>(runtime::TextToInt(intervalText)) * perUnit;
}

bool WaitWhileWindowOpen(kit::FormWindow* form, std::int64_t ms, std::int64_t chunkMs)
{
    const QPointer<kit::FormWindow> window = form;
    if (!StillOpen(window))
        return false;
    // Closing the window ends the wait at once: a held window raises destroying() long before it goes.
    return runtime::WaitProcessingMessagesUnless(ms, form, &kit::FormWindow::destroying, chunkMs) &&
           StillOpen(window);
}

bool CountdownRunning(const kit::FormWindow* window)
{
    return window != nullptr && RunningWindow().data() == window;
}

void RunCountdown(kit::FormWindow* form)
{
    const QPointer<kit::FormWindow> window = form;
    if (!StillOpen(window) || CountdownRunning(form))
        return;
    RunningWindow() = window;
    // Held, the window and the start button whose click runs this outlive a close during the run; the
    // close hides the window and raises its destroy event at once, and the window goes after the run.
    form->Hold();
    const auto done = qScopeGuard([&window] {
        if (!window)
            return;
        if (RunningWindow() == window)
            RunningWindow() = nullptr;
        window->Release();
    });

    const QPointer<kit::LabelEx> status = Find<kit::LabelEx>(form, "标签EX_倒计时状态");
    const QPointer<kit::ChoiceboxEx> popup = Find<kit::ChoiceboxEx>(form, "选择框EX_倒计时弹窗提示");
    const QPointer<kit::EditboxEx> eventBox = Find<kit::EditboxEx>(form, "编辑框EX_倒计时事件");
    const QPointer<kit::EditboxEx> countBox = Find<kit::EditboxEx>(form, "编辑框EX_提醒次数");
    const QPointer<kit::EditboxEx> intervalBox = Find<kit::EditboxEx>(form, "编辑框EX_倒计时时间");
    const QPointer<kit::ComboboxEx> unitBox = Find<kit::ComboboxEx>(form, "组合框EX_时间单位");
    auto setStatus = [&status](const runtime::Text& text) {
        if (status)
            status->SetCaption(text);
    };

    setStatus(Gbk("运行中"));
    const runtime::Text eventText = eventBox ? eventBox->Text() : runtime::Text();
    const int count = countBox ? runtime::TextToInt(countBox->Text()) : 0;
    const int unit = unitBox ? kit::exui_qushuzhi_ComboboxEx(unitBox, unitBox->CurrentItem()) : 0;
    const std::int64_t interval =
        UnitMilliseconds(unit) != 0 && intervalBox ? CountdownInterval(unit, intervalBox->Text()) : 0;

    const runtime::Text title = Gbk("来自Velmora的提醒");
    const runtime::Text notice = Gbk("Velmora提醒您：") + eventText;
    // 64-bit counter: a count of INT_MAX must not wrap.
    for (std::int64_t i = 1; i <= count; ++i) {
        if (!WaitWhileWindowOpen(window, interval))
            return;
        SpeakWhileWindowOpen(form, notice);
        if (!StillOpen(window))
            return;
        if (popup && popup->Checked()) {
            util::MessageBoxAutoClose(notice, 0, title);
            if (!StillOpen(window))
                return;
        }
        setStatus(Gbk("已经提示") + runtime::IntToText(i) + Gbk("次"));
    }
    util::MessageBoxAutoClose(Gbk("倒计时提醒任务已结束！"), 0, title);
    if (StillOpen(window))
        setStatus(Gbk("运行完成"));
}

} // namespace reminder
