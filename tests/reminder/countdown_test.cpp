#include "MainWindowFixture.h"

#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/ComboboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/PictureEx.h"
#include "kit/WindowEx.h"
#include "reminder/CountdownHandlers.h"
#include "reminder/CountdownRun.h"
#include "reminder/TrayHandlers.h"
#include "runtime/Ini.h"
#include "support/Gate.h"
#include "support/HostileResponses.h"
#include "support/LocalHttpServer.h"
#include "support/SpeechPlayback.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

using testsupport::kPlayerWait;
using testsupport::ToneMp3;
const std::string kAppId = "0123456789ABCDEF0123456789ABCDEF01234567";
const std::string kSpeakPath = "/V2/Http.svc/Speak";
const std::string kTitle = "来自Velmora的提醒";
const std::string kFinalText = "倒计时提醒任务已结束！";

// "%XX" for every UTF-8 byte, as the speech request carries its text.
std::string PercentBytes(const std::string& utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char byte : utf8) {
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The value of one query key of a request target, "" when missing.
std::string QueryValue(const std::string& target, const std::string& key)
{
    const std::size_t query = target.find('?');
    if (query == std::string::npos)
        return {};
    std::size_t at = query + 1;
    while (at <= target.size()) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos)
            end = target.size();
        const std::string pair = target.substr(at, end - at);
        if (pair.rfind(key + "=", 0) == 0)
            return pair.substr(key.size() + 1);
        at = end + 1;
    }
    return {};
}

struct SeenBox
{
    std::string title;
    std::string text;
    std::string statusWhenShown;
};

// Watches a run from inside its waits and boxes: records every change of the status label and every
// message box (with the status at that moment), and answers each box as the test says, by default OK.
class RunObserver
{
  public:
    RunObserver()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

    std::vector<std::string> statuses;
    std::vector<SeenBox> boxes;
    // Called on each status change; may act on the window.
    std::function<void(const std::string&)> onStatus;
    // Called with each box instead of pressing OK; return true to let the observer press OK.
    std::function<bool(const SeenBox&)> onBox;

    // Records what is on screen now (tests call it once the run returned).
    void Look()
    {
        if (kit::LabelEx* label = reminder::CountdownStatusLabel()) {
            const std::string status = label->CaptionText().toStdString();
            if (statuses.empty() || statuses.back() != status) {
                statuses.push_back(status);
                if (onStatus)
                    onStatus(status);
            }
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || answered_.contains(box))
                continue;
            answered_.push_back(box);
            SeenBox seen{box->windowTitle().toStdString(), box->text().toStdString(),
                         statuses.empty() ? std::string() : statuses.back()};
            boxes.push_back(seen);
            if (!onBox || onBox(seen))
                box->button(QMessageBox::Ok)->click();
        }
    }

  private:
    QTimer timer_;
    QList<QPointer<QMessageBox>> answered_;
};

} // namespace

// The program with its countdown window open (from the main window's button), the third speech endpoint
// served on 127.0.0.1, the speech cache in a temporary directory and the player on out123's test driver.
class CountdownTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmpDir_.Valid());
        playback_.emplace(tmpDir_.Path());
        server_.Respond(kSpeakPath, 200, ToneMp3(), "audio/mpeg");
        ClearEndOfLoop();
        MainWindowFixture::SetUp();
        const runtime::Path settings = ProgramDirectory() + "/配置.ini";
        runtime::IniWrite(settings, "TranslatorSpeakHostSetting", "TranslatorSpeakHostSetting",
                          "127.0.0.1:" + std::to_string(server_.Port()));
        runtime::IniWrite(settings, "TranslatorAppIdSetting", "TranslatorAppIdSetting", kAppId);
        // The observer answers the boxes of these tests itself.
        kit::SetStandingMessageBoxAnswerForTesting(std::nullopt);
        reminder::OnCountdownClicked();
        ASSERT_NE(reminder::CountdownWindow(), nullptr);
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        playback_.reset();
    }

    // The end of an earlier program (its last window gone) told the event loops of this thread to quit, and
    // every nested loop (the run's waits, the boxes) would return at once. Running the application's loop
    // once clears that; its shutdown of the message boxes is undone after.
    static void ClearEndOfLoop()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        kit::ResetMessageBoxShutdownForTesting();
    }

    // Fills the countdown window's boxes; unitItem 0 leaves the unit unchosen.
    static void Fill(const std::string& count, int unitItem, const std::string& interval,
                     const std::string& eventText, bool popup)
    {
        reminder::RepeatCountBox()->SetText(Gbk(count));
        reminder::TimeUnitCombo()->SetCurrentItem(unitItem);
        reminder::IntervalBox()->SetText(Gbk(interval));
        reminder::CountdownEventBox()->SetText(Gbk(eventText));
        reminder::CountdownPopupBox()->SetChecked(popup);
    }

    static void PressStart() { QTest::mouseClick(reminder::CountdownStartButton(), Qt::LeftButton); }

    static std::string Status() { return reminder::CountdownStatusLabel()->CaptionText().toStdString(); }

    static std::vector<std::string> PlayedFiles() { return testsupport::SpeechPlayback::PlayedFiles(); }

    // The `text` query value of every request the speech service received, as sent.
    std::vector<std::string> RequestedTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& request : server_.Requests())
            texts.push_back(QueryValue(request.target, "text"));
        return texts;
    }

    // Closes the countdown window the way the user does: back picture or the title bar's close button.
    enum class CloseBy { BackPicture, CloseButton };
    static void CloseCountdown(CloseBy how)
    {
        if (how == CloseBy::BackPicture) {
            QTest::mouseClick(reminder::BackPicture(), Qt::LeftButton);
            return;
        }
        kit::WindowEx* skin = reminder::CountdownSkinWindow();
        QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier,
                          skin->TitleButtonRect(kit::WindowEx::kCloseButton).center());
    }

    testsupport::LocalHttpServer server_;

  private:
    // $TMPDIR while the test runs: the speech cache and the program folder of the base fixture go in it.
    // Removed with std::filesystem: QTemporaryDir skips names that are no UTF-8, such as that folder's.
    ForeignFolder tmpDir_{"reminder_countdown_test"};
    std::optional<testsupport::SpeechPlayback> playback_;
};

TEST(CountdownInterval, UnitsAndTexts)
{
    struct Case
    {
        int unit;
        std::string interval; // UTF-8
        std::int64_t ms;
    };
    const Case cases[] = {
        {1, "2", 2000},
        {2, "1", 60000},
        {3, "1", 3600000},
        {1, "1.5", 1000},     // the whole part only
        {1, "２", 2000},      // full-width digits
        {2, "　3分", 180000}, // full-width space, then digits up to the first other character
        {1, "-3", -3000},     // below 0: no wait
        {1, "abc", 0},
        {1, "", 0},
        {0, "5", 0}, // no unit chosen
        {4, "5", 0},
        {3, "597", 2149200000LL}, // past INT_MAX milliseconds
        {3, "2147483647", 2147483647LL * 3600000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + c.interval);
        EXPECT_EQ(reminder::CountdownInterval(c.unit, platform::GbkFromUtf8(c.interval)), c.ms);
    }
}

TEST_F(CountdownTest, OpeningHidesTheMainWindowAndFillsTheUnits)
{
    EXPECT_FALSE(reminder::MainWindow()->Visible());
    EXPECT_TRUE(reminder::CountdownWindow()->isVisible());
    EXPECT_EQ(reminder::countdownWindowHandle.load(), reminder::CountdownWindow()->Handle());
    kit::ComboboxEx* unit = reminder::TimeUnitCombo();
    ASSERT_EQ(unit->ItemCount(), 3);
    const char* texts[] = {"秒钟", "分钟", "小时"};
    for (int item = 1; item <= 3; ++item) {
        EXPECT_EQ(Utf8(unit->ItemText(item)), texts[item - 1]);
        EXPECT_EQ(kit::exui_qushuzhi_ComboboxEx(unit, item), item);
    }
    EXPECT_EQ(unit->CurrentItem(), 0) << "the program chooses no unit";
    const kit::WindowInfo info = [] {
        kit::WindowInfo value;
        kit::WindowInfoOf(reminder::CountdownWindow()->Handle(), &value);
        return value;
    }();
    EXPECT_EQ(info.layered.alpha, 160);
    EXPECT_EQ(info.layered.colourKey, 0x3E517u);
    EXPECT_EQ(info.layered.flags, kit::kLayeredAlpha | kit::kLayeredColourKey);
}

TEST_F(CountdownTest, ThreeRepetitionsAtOneSecondReportEachAndEndWithTheFinalBox)
{
    Fill("3", 1, "1", "喝水", false);
    RunObserver observer;
    PressStart();
    observer.Look();

    const std::vector<std::string> expected = {"运行中", "已经提示1次", "已经提示2次", "已经提示3次",
                                               "运行完成"};
    EXPECT_EQ(observer.statuses, expected);
    ASSERT_EQ(observer.boxes.size(), 1u) << "pop-up off: the final box alone";
    EXPECT_EQ(observer.boxes[0].title, kTitle);
    EXPECT_EQ(observer.boxes[0].text, kFinalText);
    EXPECT_EQ(observer.boxes[0].statusWhenShown, "已经提示3次");

    // One request for the three notices; the cached file plays each time.
    const std::string notice = "Velmora提醒您：喝水";
    EXPECT_EQ(RequestedTexts(), std::vector<std::string>{PercentBytes(notice)});
    const std::vector<std::string> played = PlayedFiles();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0], played[1]);
    EXPECT_EQ(played[1], played[2]);
}

TEST_F(CountdownTest, PopupShowsTheNoticeAtEveryRepetitionBeforeCountingIt)
{
    Fill("3", 0, "", "开会", true);
    RunObserver observer;
    PressStart();
    observer.Look();

    const std::string notice = "Velmora提醒您：开会";
    ASSERT_EQ(observer.boxes.size(), 4u);
    const char* statusBefore[] = {"运行中", "已经提示1次", "已经提示2次"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(observer.boxes[i].title, kTitle);
        EXPECT_EQ(observer.boxes[i].text, notice);
        EXPECT_EQ(observer.boxes[i].statusWhenShown, statusBefore[i]);
    }
    EXPECT_EQ(observer.boxes[3].text, kFinalText);
    EXPECT_EQ(observer.boxes[3].statusWhenShown, "已经提示3次");
    EXPECT_EQ(Status(), "运行完成");
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(CountdownTest, TickingThePopupDuringARunTakesEffectAtTheNextRepetition)
{
    Fill("2", 1, "1", "", false);
    RunObserver observer;
    observer.onStatus = [](const std::string& status) {
        if (status == "已经提示1次")
            QTest::mouseClick(reminder::CountdownPopupBox(), Qt::LeftButton);
    };
    PressStart();

    ASSERT_EQ(observer.boxes.size(), 2u);
    EXPECT_EQ(observer.boxes[0].text, "Velmora提醒您：");
    EXPECT_EQ(observer.boxes[0].statusWhenShown, "已经提示1次");
    EXPECT_EQ(observer.boxes[1].text, kFinalText);
}

TEST_F(CountdownTest, CountsReadAsTheRuntimeReadsIntegers)
{
    struct Case
    {
        std::string count; // UTF-8
        std::size_t notices;
    };
    const Case cases[] = {
        {"0", 0}, {"", 0}, {"abc", 0}, {"-2", 0}, {"２", 2}, {"　３次", 3}, {"2.9", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Fill(c.count, 0, "", "x", true);
        RunObserver observer;
        PressStart();
        observer.Look();
        ASSERT_EQ(observer.boxes.size(), c.notices + 1);
        EXPECT_EQ(observer.boxes.back().text, kFinalText) << "the final box comes whatever the count";
        EXPECT_EQ(Status(), "运行完成");
        if (c.notices > 0)
            EXPECT_EQ(observer.statuses.at(observer.statuses.size() - 2),
                      "已经提示" + std::to_string(c.notices) + "次");
        else
            EXPECT_EQ(observer.statuses, (std::vector<std::string>{"运行中", "运行完成"}));
    }
    EXPECT_EQ(server_.RequestCount(), 1u) << "every run speaks the same notice, fetched once";
}

TEST_F(CountdownTest, AnEmptyEventStillSpeaksTheGreeting)
{
    Fill("1", 0, "", "", false);
    RunObserver observer;
    PressStart();
    ASSERT_EQ(server_.RequestCount(), 1u);
    const std::string target = server_.LastRequest().target;
    EXPECT_EQ(server_.LastRequest().path, kSpeakPath);
    EXPECT_EQ(QueryValue(target, "text"), PercentBytes("Velmora提醒您："));
    EXPECT_EQ(QueryValue(target, "appid"), kAppId);
    EXPECT_EQ(PlayedFiles().size(), 1u);
}

TEST_F(CountdownTest, ASecondPressDuringARunStartsNothing)
{
    Fill("1", 1, "1", "x", false);
    RunObserver observer;
    bool pressedDuringRun = false;
    std::size_t boxesAfterSecondPress = 99;
    std::string statusAfterSecondPress;
    QTimer::singleShot(0, [&] {
        pressedDuringRun = reminder::CountdownRunning(reminder::CountdownWindow());
        PressStart();
        boxesAfterSecondPress = observer.boxes.size();
        statusAfterSecondPress = Status();
    });
    PressStart();
    observer.Look();

    ASSERT_TRUE(pressedDuringRun);
    EXPECT_EQ(boxesAfterSecondPress, 0u);
    EXPECT_EQ(statusAfterSecondPress, "运行中");
    ASSERT_EQ(observer.boxes.size(), 1u);
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_FALSE(reminder::CountdownRunning(reminder::CountdownWindow()));

    // Once finished, the window runs again with the values then in its boxes.
    Fill("1", 0, "", "x", false);
    PressStart();
    observer.Look();
    EXPECT_EQ(observer.boxes.size(), 2u);
    EXPECT_EQ(Status(), "运行完成");
}

TEST_F(CountdownTest, BackPictureAndCloseButtonBothBringTheMainWindowBack)
{
    for (const CloseBy how : {CloseBy::BackPicture, CloseBy::CloseButton}) {
        SCOPED_TRACE(how == CloseBy::BackPicture ? "back picture" : "close button");
        if (!reminder::CountdownWindow())
            reminder::OnCountdownClicked();
        ASSERT_FALSE(reminder::MainWindow()->Visible());
        CloseCountdown(how);
        ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));
        EXPECT_TRUE(reminder::MainWindow()->Visible());
        EXPECT_EQ(reminder::LiveProgramWindows(), 1);
        EXPECT_FALSE(reminder::MessageLoopEndRequested());
    }
}

TEST_F(CountdownTest, ClosingDuringARunEndsItWithoutTouchingTheWindow)
{
    for (const CloseBy how : {CloseBy::BackPicture, CloseBy::CloseButton}) {
        SCOPED_TRACE(how == CloseBy::BackPicture ? "back picture" : "close button");
        if (!reminder::CountdownWindow())
            reminder::OnCountdownClicked();
        // Hours between notices: the run must end with the window, not when the wait is over.
        Fill("3", 3, "1", "x", true);
        RunObserver observer;
        QTimer::singleShot(0, [how] { CloseCountdown(how); });
        PressStart();
        observer.Look();
        EXPECT_TRUE(observer.boxes.empty());
        EXPECT_EQ(server_.RequestCount(), 0u);
        // The window went from the screen during the run; its object goes once the run let go of it.
        EXPECT_TRUE(reminder::MainWindow()->Visible());
        EXPECT_TRUE(!reminder::CountdownWindow() || !reminder::CountdownWindow()->isVisible());
        ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));
    }
}

TEST_F(CountdownTest, ClosingDuringASpeechRequestEndsTheRunAtOnce)
{
    testsupport::Gate answer;
    testsupport::GateOpener opener{answer};
    // The service holds its answer back until the test ends; audio that arrives would be played.
    server_.On(kSpeakPath, testsupport::Silent(answer, ToneMp3()));
    for (const CloseBy how : {CloseBy::BackPicture, CloseBy::CloseButton}) {
        SCOPED_TRACE(how == CloseBy::BackPicture ? "back picture" : "close button");
        if (!reminder::CountdownWindow())
            reminder::OnCountdownClicked();
        const std::size_t before = server_.RequestCount();
        Fill("2", 0, "", "x", true);
        RunObserver observer;
        // The window keeps handling events while the request is out: the user closes it meanwhile.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (server_.RequestCount() > before) {
                closer.stop();
                CloseCountdown(how);
            }
        });
        closer.start(5);
        PressStart();
        observer.Look();
        EXPECT_EQ(server_.RequestCount(), before + 1);
        EXPECT_TRUE(observer.boxes.empty()) << "no notice and no final box";
        EXPECT_TRUE(PlayedFiles().empty()) << "the request was given up, not waited for";
        EXPECT_TRUE(reminder::MainWindow()->Visible());
        ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));
    }
}

TEST_F(CountdownTest, QuittingDuringASpeechRequestEndsTheProgramAtOnce)
{
    testsupport::Gate answer;
    testsupport::GateOpener opener{answer};
    server_.On(kSpeakPath, testsupport::Silent(answer, ToneMp3()));
    Fill("2", 0, "", "x", true);
    RunObserver observer;
    QTimer quitter;
    QObject::connect(&quitter, &QTimer::timeout, [&] {
        if (server_.RequestCount() > 0) {
            quitter.stop();
            reminder::OnTrayExit();
        }
    });
    quitter.start(5);
    PressStart();
    observer.Look();
    EXPECT_TRUE(observer.boxes.empty());
    EXPECT_TRUE(PlayedFiles().empty());
    ASSERT_TRUE(ProcessUntil(
        [] { return reminder::MainWindow() == nullptr && reminder::CountdownWindow() == nullptr; }));
    EXPECT_TRUE(reminder::MessageLoopEndRequested());
}

TEST_F(CountdownTest, AServiceThatNeverAnswersCostsEachRepetitionNoMoreThanTheDeadline)
{
    testsupport::Gate answer;
    testsupport::GateOpener opener{answer};
    server_.On(kSpeakPath, testsupport::Silent(answer, ToneMp3()));
    const runtime::Path settings = ProgramDirectory() + "/配置.ini";
    runtime::IniWrite(settings, "SpeechRequestDeadlineMs", "SpeechRequestDeadlineMs", "200");
    Fill("2", 0, "", "x", false);
    RunObserver observer;
    PressStart();
    observer.Look();
    EXPECT_EQ(observer.statuses,
              (std::vector<std::string>{"运行中", "已经提示1次", "已经提示2次", "运行完成"}));
    ASSERT_EQ(observer.boxes.size(), 1u);
    EXPECT_EQ(observer.boxes[0].text, kFinalText);
    EXPECT_EQ(server_.RequestCount(), 2u) << "nothing was cached, so each repetition asks again";
    EXPECT_TRUE(PlayedFiles().empty());
}

TEST_F(CountdownTest, ClosingWhileANoticeIsShownEndsTheRun)
{
    Fill("3", 0, "", "x", true);
    RunObserver observer;
    observer.onBox = [](const SeenBox&) {
        CloseCountdown(CloseBy::BackPicture);
        return false; // the box goes with its window
    };
    PressStart();
    ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));
    observer.Look();
    ASSERT_EQ(observer.boxes.size(), 1u) << "no further notice and no final box";
    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_TRUE(reminder::MainWindow()->Visible());
}

TEST_F(CountdownTest, ReopeningStartsFromTheDesignValues)
{
    Fill("5", 2, "7", "别的事", true);
    reminder::CountdownStatusLabel()->SetCaption(Gbk("运行完成"));
    reminder::OnCountdownBackClicked();
    ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));

    reminder::OnCountdownClicked();
    ASSERT_NE(reminder::CountdownWindow(), nullptr);
    EXPECT_FALSE(reminder::MainWindow()->Visible());
    EXPECT_EQ(Utf8(reminder::CountdownEventBox()->Text()), "需要提醒的事件");
    EXPECT_EQ(Status(), "状态");
    EXPECT_EQ(reminder::RepeatCountBox()->Text(), "");
    EXPECT_EQ(reminder::IntervalBox()->Text(), "");
    EXPECT_FALSE(reminder::CountdownPopupBox()->Checked());
    EXPECT_EQ(reminder::TimeUnitCombo()->ItemCount(), 3) << "filled once per opening";
    EXPECT_EQ(reminder::TimeUnitCombo()->CurrentItem(), 0);
    EXPECT_EQ(reminder::countdownWindowHandle.load(), reminder::CountdownWindow()->Handle());
}

// 返回 and at once 倒计时提醒 again, before the window thread got to the old window's destruction: the old
// window's going must leave the new one and the hidden main window as they are.
TEST_F(CountdownTest, AWindowOpenedBeforeTheLastOnesDestructionKeepsTheMainWindowHidden)
{
    QPointer<kit::FormWindow> old = reminder::CountdownWindow();
    reminder::OnCountdownBackClicked();
    reminder::OnCountdownClicked();
    kit::FormWindow* reopened = reminder::CountdownWindow();
    ASSERT_NE(reopened, old.data());
    const QImage face = reminder::CountdownSkinWindow()->RenderFace();

    ASSERT_TRUE(ProcessUntil([&] { return old.isNull(); }));
    EXPECT_EQ(reminder::CountdownWindow(), reopened);
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_FALSE(reminder::MainWindow()->Visible()) << "the main window came back over the countdown window";
    EXPECT_EQ(reminder::countdownWindowHandle.load(), reopened->Handle());
    EXPECT_TRUE(reminder::CountdownSkinWindow()->RenderFace() == face) << "the new window's skin was released";
    EXPECT_EQ(reminder::LiveProgramWindows(), 2);

    // Its own going shows the main window again.
    reminder::OnCountdownBackClicked();
    ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));
    EXPECT_TRUE(reminder::MainWindow()->Visible());
}

TEST_F(CountdownTest, PressingTheCountdownButtonAgainKeepsOneWindow)
{
    kit::FormWindow* first = reminder::CountdownWindow();
    reminder::MainWindow()->SetVisible(true); // as the tray shows it
    reminder::OnCountdownClicked();
    EXPECT_EQ(reminder::CountdownWindow(), first);
    EXPECT_EQ(reminder::LiveProgramWindows(), 2);
    EXPECT_FALSE(reminder::MainWindow()->Visible());
}

TEST_F(CountdownTest, TogglingTopmostTwiceRestoresTheWindowsState)
{
    kit::FormWindow* window = reminder::CountdownWindow();
    ASSERT_FALSE(window->AlwaysOnTop());
    QTest::mouseClick(reminder::CountdownTopmostBox(), Qt::LeftButton);
    EXPECT_TRUE(window->AlwaysOnTop());
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(reminder::CountdownTopmostBox(), Qt::LeftButton);
    EXPECT_FALSE(window->AlwaysOnTop());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CountdownTest, WaitsInChunksAndEndsWhenTheWindowGoes)
{
    kit::FormWindow* window = reminder::CountdownWindow();
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(reminder::WaitWhileWindowOpen(window, 40, 7));
    EXPECT_GE(elapsed.elapsed(), 40) << "every chunk is waited";
    EXPECT_TRUE(reminder::WaitWhileWindowOpen(window, 0));
    EXPECT_TRUE(reminder::WaitWhileWindowOpen(window, -5));

    QTimer::singleShot(0, [] { reminder::OnCountdownBackClicked(); });
    EXPECT_FALSE(reminder::WaitWhileWindowOpen(window, 60LL * 60 * 1000));
    EXPECT_EQ(reminder::CountdownWindow(), nullptr);
    EXPECT_FALSE(reminder::WaitWhileWindowOpen(nullptr, 10));
}

TEST_F(CountdownTest, QuittingFromTheTrayDuringARunEndsTheProgramCleanly)
{
    Fill("3", 3, "1", "x", true);
    RunObserver observer;
    QTimer::singleShot(0, [] { reminder::OnTrayExit(); });
    PressStart();
    observer.Look();
    EXPECT_TRUE(observer.boxes.empty());
    EXPECT_EQ(server_.RequestCount(), 0u);
    ASSERT_TRUE(ProcessUntil(
        [] { return reminder::MainWindow() == nullptr && reminder::CountdownWindow() == nullptr; }));
    EXPECT_TRUE(reminder::MessageLoopEndRequested());
    EXPECT_EQ(reminder::LiveProgramWindows(), 0);
}
