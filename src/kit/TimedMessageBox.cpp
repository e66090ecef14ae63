#include "kit/TimedMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kit {
namespace {

struct State
{
    std::mutex mutex;
    std::condition_variable finished; // a request from another thread got its result, or shutdown began
    bool shutdown = false;
    std::optional<MessageBoxAnswer> nextAnswer;
    std::optional<MessageBoxAnswer> standingAnswer;
    ShownMessageBox last;
    int shownCount = 0;
    int waitingCallers = 0;
    QPointer<QCoreApplication> watchedApplication;
};

State& TheState()
{
    static State state;
    return state;
}

// GUI thread only: the boxes whose exec() is running, so shutdown can close them.
std::vector<QPointer<QMessageBox>>& OpenBoxes()
{
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void WatchForQuit(QCoreApplication* app)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.watchedApplication == app)
        return;
    state.watchedApplication = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &CloseMessageBoxesForShutdown);
}

std::optional<MessageBoxAnswer> TakeAnswer(State& state)
{
    if (state.nextAnswer) {
        const std::optional<MessageBoxAnswer> answer = state.nextAnswer;
        state.nextAnswer.reset();
        return answer;
    }
    return state.standingAnswer;
}

// The width a title bar needs to show title whole: the text in the title font, bold as window managers draw
// it, beside the window icon and three buttons (a square of the bar's height each), a margin at either end.
// Qt's own allowance (the plain text and 50 pixels) leaves a framed box's title cut.
int TitleBarWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int kMargin = 8;
    const int square = metrics.height() + kMargin;
    return metrics.horizontalAdvance(title) + 4 * square + 2 * kMargin;
}

// The widest Qt lets a message box be: the screen on small screens, else 480 pixels less and at most 1000.
// A layout wider than that pushes the buttons out of the box.
int WidestBox(const QScreen* screen)
{
    if (screen == nullptr)
        return 1000;
    const int width = screen->availableGeometry().width();
    return width <= 1024 ? width : std::min(width - 480, 1000);
}

// The box takes the width of its layout, whose last row, the buttons, spans it whole; never wider than Qt
// lets a box be.
void WidenForTitle(QMessageBox* box, const QString& title)
{
    auto* buttons = box->findChild<QDialogButtonBox*>();
    if (buttons == nullptr || box->layout() == nullptr)
        return;
    const int width = std::min(TitleBarWidth(title), WidestBox(box->screen()));
    const QMargins margins = box->layout()->contentsMargins();
    buttons->setMinimumWidth(width - margins.left() - margins.right());
}

// How the box ended; lives apart from the box because an owner destroyed meanwhile takes the box with it.
struct Outcome
{
    bool okPressed = false;
    bool timedOut = false;
};

int RunBox(WindowHandle owner, const QString& text, const QString& title, std::uint32_t style, int timeoutMs)
{
    QWidget* parent = nullptr;
    if (owner != 0) {
        parent = WidgetOf(owner);
        if (parent == nullptr)
            return kMessageBoxNotShown;
    }
    State& state = TheState();
    std::optional<MessageBoxAnswer> answer;
    {
        std::lock_guard lock(state.mutex);
        if (state.shutdown)
            return kMessageBoxNotShown;
        answer = TakeAnswer(state);
        state.last = ShownMessageBox{title, text, owner, style, timeoutMs};
        ++state.shownCount;
    }

    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box->setWindowModality(Qt::ApplicationModal);
    WidenForTitle(box, title);
    auto outcome = std::make_shared<Outcome>();
    QObject::connect(box, &QMessageBox::buttonClicked, box, [outcome, box](QAbstractButton* button) {
        outcome->okPressed = button == box->button(QMessageBox::Ok);
    });
    auto expire = [outcome, box] {
        outcome->timedOut = true;
        box->done(0);
    };
    auto* timer = new QTimer(box);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, box, expire);
    if (timeoutMs > 0)
        timer->start(timeoutMs);
    if (answer == MessageBoxAnswer::PressOk)
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
    else if (answer == MessageBoxAnswer::TimeOut)
        QTimer::singleShot(0, box, expire);

    OpenBoxes().push_back(box);
    box->exec();
    std::erase(OpenBoxes(), box);
    std::erase_if(OpenBoxes(), [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    delete box.data();

    if (outcome->timedOut)
        return kMessageBoxTimedOut;
    return outcome->okPressed ? kMessageBoxOk : kMessageBoxNotShown;
}

// A request handed to the GUI thread. Whatever becomes of the queued call, its caller is released: when the
// call is dropped unrun (the application went away) the last copy completes the request with "not shown".
struct Request
{
    std::optional<int> result;
    bool abandoned = false; // the caller stopped waiting; the box must not be shown any more
};

class Completion
{
  public:
    explicit Completion(std::shared_ptr<Request> request) : request_(std::move(request)) {}
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    ~Completion() { Complete(kMessageBoxNotShown); }

    bool Abandoned() const
    {
        std::lock_guard lock(TheState().mutex);
        return request_->abandoned;
    }

    void Complete(int result)
    {
        State& state = TheState();
        {
            std::lock_guard lock(state.mutex);
            if (request_->result)
                return;
            request_->result = result;
        }
        state.finished.notify_all();
    }

  private:
    std::shared_ptr<Request> request_;
};

int RunBoxFromOtherThread(QCoreApplication* app, WindowHandle owner, const QString& text,
                          const QString& title, std::uint32_t style, int timeoutMs)
{
    auto request = std::make_shared<Request>();
    auto completion = std::make_shared<Completion>(request);
    QMetaObject::invokeMethod(
        app,
        [completion, owner, text, title, style, timeoutMs] {
            if (completion->Abandoned())
                return;
            completion->Complete(RunBox(owner, text, title, style, timeoutMs));
        },
        Qt::QueuedConnection);
    completion.reset();

    State& state = TheState();
    std::unique_lock lock(state.mutex);
    ++state.waitingCallers;
    state.finished.wait(lock, [&] { return request->result.has_value() || state.shutdown; });
    --state.waitingCallers;
    if (request->result)
        return *request->result;
    request->abandoned = true;
    return kMessageBoxNotShown;
}

void CloseOpenBoxes()
{
    // Copies: closing a box lets its exec() return and edit the list.
    const std::vector<QPointer<QMessageBox>> boxes = OpenBoxes();
    for (const QPointer<QMessageBox>& box : boxes) {
        if (!box.isNull())
            box->done(0);
    }
}

} // namespace

int ShowTimedMessageBox(WindowHandle owner, const QString& text, const QString& title, std::uint32_t style,
                        int timeoutMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return kMessageBoxNotShown;
    WatchForQuit(app);
    if (OnGuiThread())
        return RunBox(owner, text, title, style, timeoutMs);
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        if (state.shutdown)
            return kMessageBoxNotShown;
    }
    return RunBoxFromOtherThread(app, owner, text, title, style, timeoutMs);
}

void CloseMessageBoxesForShutdown()
{
    State& state = TheState();
    {
        std::lock_guard lock(state.mutex);
        state.shutdown = true;
    }
    state.finished.notify_all();
    if (OnGuiThread())
        CloseOpenBoxes();
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { CloseOpenBoxes(); }, Qt::QueuedConnection);
}

void SetNextMessageBoxAnswerForTesting(std::optional<MessageBoxAnswer> answer)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.nextAnswer = answer;
}

void SetStandingMessageBoxAnswerForTesting(std::optional<MessageBoxAnswer> answer)
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.standingAnswer = answer;
}

void ResetMessageBoxShutdownForTesting()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.shutdown = false;
}

ShownMessageBox LastShownMessageBoxForTesting()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.last;
}

int WaitingMessageBoxCallersForTesting()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.waitingCallers;
}

int ShownMessageBoxCountForTesting()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.shownCount;
}

} // namespace kit
