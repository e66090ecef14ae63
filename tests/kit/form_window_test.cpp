/*
 * Exercises kit::FormWindow, a frameless fixed-size top-level window, together with the WindowEx
 * skin that covers it, draws its title, icon and title buttons, and moves the window when its
 * title strip is dragged. Each FormTest builds a 300 x 200 form with a skin and one button, counts
 * close events and spies on destroying. The form is held through a QPointer so tests can see when
 * the event loop has deleted it, and TearDown deletes whatever is left. Tests cover every way of
 * ending the window, holding it alive, minimising, the always-on-top flag, colour-keyed
 * transparency, and that partial repaints match the whole face.
 */
#include "kit/ButtonEx.h"
#include "kit/FormWindow.h"
#include "kit/ListCommands.h"
#include "kit/QtText.h"
#include "kit/WindowEx.h"
#include "kit/WindowRegistry.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

#include "KitTestWait.h"

namespace {

using kit::FormWindow;
using kit::WindowEx;

// In the packed value the low byte 0x17 is red, 0xE5 green and 0x03 blue, the same colour as
// kKeyColour.
constexpr std::uint32_t kKey = 0x3E517; // red 23, green 229, blue 3
const QColor kKeyColour(23, 229, 3);

// Encodes an image as PNG bytes, the form in which skins and icons are handed to the skin.
runtime::ByteBuffer PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return runtime::ByteBuffer(bytes.begin(), bytes.end());
}

// Counts close events, which destroying a window must not send.
class CloseCounter : public QObject
{
  public:
    int closes = 0;
    // Returns false so the event still reaches the window; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// Collects what a widget paints.
class PaintRecorder : public QObject
{
  public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A small form like the designs: a skin window with minimise and close, and one button.
class FormTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        form = new FormWindow(QStringLiteral("TestForm"), 300, 200);
        // The skin is a child of form and goes with it when form is deleted.
        skin = new WindowEx(form, WindowEx::kMinimiseButton | WindowEx::kCloseButton);
        skin->setObjectName(QStringLiteral("skin"));
        form->Place(new kit::ButtonEx("OK"), QStringLiteral("button"), 20, 60, 90, 32);
        form->installEventFilter(&closes);
        // Built after the form exists, so it sees destroying however the form later ends;
        // unique_ptr lets it be made here in SetUp.
        destroyingSpy = std::make_unique<QSignalSpy>(form.data(), &FormWindow::destroying);
    }
    // Deleting through a null QPointer does nothing, so this is harmless when the test already
    // ended the form.
    void TearDown() override { delete form.data(); }

    void ShowForm()
    {
        form->SetVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    QPointer<FormWindow> form;
    WindowEx* skin = nullptr;
    CloseCounter closes;
    std::unique_ptr<QSignalSpy> destroyingSpy;
};

TEST_F(FormTest, OpensCentredFramelessAndFixedWithTheSkinUnderTheControls)
{
    // Moving the form off centre first shows that showing it centres it again.
    form->move(50, 50);
    ShowForm();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Within 2 pixels of the available area's centre, allowing for rounding.
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->minimumSize(), QSize(300, 200));
    EXPECT_EQ(form->maximumSize(), QSize(300, 200));
    EXPECT_EQ(skin->geometry(), form->rect());
    // (30, 70) falls inside the button at 20, 60 sized 90 x 32, while the skin answers where no
    // control is, so it lies beneath the controls.
    EXPECT_EQ(form->childAt(30, 70)->objectName(), QStringLiteral("button"));
    EXPECT_EQ(form->childAt(200, 150), skin);
    EXPECT_TRUE(kit::IsWindowHandle(form->Handle()));
}

TEST_F(FormTest, DraggingTheTitleMovesTheWindowAndTheBodyDoesNot)
{
    ShowForm();
    const QPoint start = form->pos();
    // (100, 10) is in the title strip; moving to (140, 35) drags by 40 across and 25 down.
    QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(skin, QPoint(140, 35));
    // Qt Test maps the release through the moved window: that spot is where the cursor now is.
    QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(100, 10));
    // The move may land through the window system after the release, so the test waits for it.
    kittest::WaitUntil([&] { return form->pos() == start + QPoint(40, 25); });
    EXPECT_EQ(form->pos(), start + QPoint(40, 25));

    const QPoint moved = form->pos();
    // (100, 120) is in the body, so this drag must leave the position as it was.
    QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(100, 120));
    QTest::mouseMove(skin, QPoint(160, 170));
    QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(160, 170));
    EXPECT_EQ(form->pos(), moved);
}

TEST_F(FormTest, CloseButtonDestroysTheWindowFromTheEventLoopRaisingDestroyingOnce)
{
    ShowForm();
    QString buttonSeenWhileDestroying;
    // Looks the button up while destroying is raised, showing the children still exist at that
    // point.
    QObject::connect(form, &FormWindow::destroying, [&] {
        if (auto* button = form->findChild<kit::ButtonEx*>(QStringLiteral("button")))
            buttonSeenWhileDestroying = button->text();
    });
    QTest::mouseClick(skin, Qt::LeftButton, {}, skin->TitleButtonRect(WindowEx::kCloseButton).center());
    // The request returns at once; the window goes when the event loop gets to it.
    EXPECT_FALSE(form.isNull());
    EXPECT_EQ(destroyingSpy->size(), 0);
    EXPECT_TRUE(kittest::WaitUntil([&] { return form.isNull(); }));
    EXPECT_EQ(destroyingSpy->size(), 1);
    // No close event reached the form: the close button destroys it without going through close().
    EXPECT_EQ(closes.closes, 0);
    EXPECT_EQ(buttonSeenWhileDestroying, QStringLiteral("OK"));
}

TEST_F(FormTest, EveryWayOfEndingRaisesDestroyingExactlyOnce)
{
    const struct
    {
        const char* name;
        std::function<void(FormWindow*)> end;
    } ways[] = {
        {"Destroy twice",
         [](FormWindow* w) {
             // The second Destroy must not raise destroying again.
             w->Destroy();
             w->Destroy();
         }},
        {"close", [](FormWindow* w) { w->close(); }},
        {"delete", [](FormWindow* w) { delete w; }},
    };
    for (const auto& way : ways) {
        auto* window = new FormWindow(QStringLiteral("TestForm"), 100, 80);
        new WindowEx(window, WindowEx::kCloseButton);
        window->show();
        QPointer<FormWindow> alive(window);
        int raised = 0;
        QObject::connect(window, &FormWindow::destroying, [&raised] { ++raised; });
        // Each way ends the window; the wait covers deletion deferred to the event loop.
        way.end(window);
        EXPECT_TRUE(kittest::WaitUntil([&] { return alive.isNull(); })) << way.name;
        EXPECT_EQ(raised, 1) << way.name;
    }
}

TEST_F(FormTest, AHeldWindowIsHiddenAndReportedDestroyedButLivesUntilReleased)
{
    ShowForm();
    // Hold keeps the form alive past a destroy request until Release.
    form->Hold();
    // A long handler's wait: the close button is pressed and the event loop turns inside it.
    QTest::mouseClick(skin, Qt::LeftButton, {}, skin->TitleButtonRect(WindowEx::kCloseButton).center());
    EXPECT_TRUE(kittest::WaitUntil([&] { return destroyingSpy->size() == 1; }));
    // Flushes posted deferred deletions before checking that the held form still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(form->Visible());
    EXPECT_NE(form->findChild<kit::ButtonEx*>(QStringLiteral("button")), nullptr);

    // Release lets the pending destroy go ahead; destroying is not raised a second time.
    form->Release();
    EXPECT_TRUE(kittest::WaitUntil([&] { return form.isNull(); }));
    EXPECT_EQ(destroyingSpy->size(), 1);
    EXPECT_EQ(closes.closes, 0);
}

TEST_F(FormTest, MinimiseButtonMinimisesAndPressingOffTheButtonDoesNothing)
{
    ShowForm();
    const QRect minimise = skin->TitleButtonRect(WindowEx::kMinimiseButton);
    ASSERT_FALSE(minimise.isEmpty());
    // A skin built without kMaximiseButton reports an empty rectangle for it.
    EXPECT_TRUE(skin->TitleButtonRect(WindowEx::kMaximiseButton).isEmpty());

    // Released somewhere else: no command.
    QTest::mousePress(skin, Qt::LeftButton, {}, skin->TitleButtonRect(WindowEx::kCloseButton).center());
    QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(100, 120));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isNull());
    EXPECT_FALSE(form->DestroyRequested());

    QTest::mouseClick(skin, Qt::LeftButton, {}, minimise.center());
    EXPECT_TRUE(kittest::WaitUntil([&] { return form->isMinimized(); }));
}

TEST_F(FormTest, AlwaysOnTopReadsBackTheLastValueAndKeepsTheWindowShown)
{
    ShowForm();
    EXPECT_FALSE(form->AlwaysOnTop());
    // Repeating true checks that setting the same value twice keeps flag and visibility as they
    // were.
    for (bool onTop : {true, true, false, true}) {
        form->SetAlwaysOnTop(onTop);
        EXPECT_EQ(form->AlwaysOnTop(), onTop);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(form->Visible());
    }
    // Changing the flag on a hidden form must not show it.
    form->SetVisible(false);
    form->SetAlwaysOnTop(false);
    EXPECT_FALSE(form->Visible());

    // A worker thread may write it; the window follows on the GUI thread.
    std::thread worker([this] { form->SetAlwaysOnTop(true); });
    worker.join();
    // The stored value reads back right after join, while the window flag is awaited.
    EXPECT_TRUE(form->AlwaysOnTop());
    EXPECT_TRUE(kittest::WaitUntil([&] { return form->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }));
}

TEST_F(FormTest, KeyColouredSkinPixelsBecomeTransparentOnlyWithAColourKey)
{
    // The lower-left block, x 0 to 49 and y 100 to 199, is painted in the key colour.
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 50; ++x)
            picture.setPixelColor(x, y, kKeyColour);
    picture.setPixelColor(60, 150, QColor(23, 229, 4)); // one step off the key stays
    skin->SetSkinPicture(PngBytes(picture));
    ASSERT_TRUE(skin->HasSkinPicture());

    // With the colour-key flag, pixels exactly equal to kKey render with alpha 0, the near miss
    // keeps full alpha, and other pixels stay white.
    kit::SetLayeredAttributes(form->Handle(), kKey, 160, kit::kLayeredColourKey | kit::kLayeredAlpha);
    QImage face = skin->RenderFace();
    EXPECT_EQ(qAlpha(face.pixel(10, 150)), 0);
    EXPECT_EQ(qAlpha(face.pixel(60, 150)), 255);
    EXPECT_EQ(face.pixelColor(200, 150), QColor(Qt::white));

    // Without kLayeredColourKey the block is drawn in its own colour.
    kit::SetLayeredAttributes(form->Handle(), 0, 200, kit::kLayeredAlpha);
    face = skin->RenderFace();
    EXPECT_EQ(face.pixelColor(10, 150), kKeyColour);
}

TEST_F(FormTest, SkinPictureTitleAndRelease)
{
    const runtime::ByteBuffer garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    // Bytes that are no image are kept as given, but the built-in skin stays in use.
    skin->SetSkinPicture(garbage);
    EXPECT_FALSE(skin->HasSkinPicture()); // the built-in skin
    EXPECT_EQ(skin->SkinPicture(), garbage);
    const QImage builtIn = skin->RenderFace();

    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::darkRed);
    skin->SetSkinPicture(PngBytes(picture));
    EXPECT_EQ(skin->RenderFace().pixelColor(150, 150), QColor(Qt::darkRed)); // stretched over the face

    // The title is kept as raw bytes and read back unchanged.
    skin->SetTitle("Velmora  2019\xC4\xEA");
    EXPECT_EQ(skin->Title(), "Velmora  2019\xC4\xEA");

    // The release is harmless when repeated and for handles that name nothing.
    kit::exui_xiaohuiexzujian_kuozhanjiekou(form->Handle());
    kit::exui_xiaohuiexzujian_kuozhanjiekou(form->Handle());
    kit::exui_xiaohuiexzujian_kuozhanjiekou(0);
    kit::exui_xiaohuiexzujian_kuozhanjiekou(0x7FFFFFFF);
    EXPECT_FALSE(skin->HasSkinPicture());
    EXPECT_EQ(skin->Title(), "Velmora  2019\xC4\xEA");
    EXPECT_EQ(skin->RenderFace().size(), builtIn.size());
}

// The clock writes the title every second: that must repaint the title's strip, not the whole window.
TEST_F(FormTest, ATitleChangeRepaintsOnlyTheTitleText)
{
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::yellow);
    // An icon, the colour key and a title make the face as busy as the designs, so partial
    // repaints are checked against all of them.
    skin->SetIcon(PngBytes(icon));
    kit::SetLayeredAttributes(form->Handle(), kKey, 160, kit::kLayeredColourKey | kit::kLayeredAlpha);
    skin->SetTitle("Velmora  1");
    ShowForm();
    PaintRecorder recorder;
    skin->installEventFilter(&recorder);
    // Lets the first paints finish before the recorder is reset.
    QCoreApplication::processEvents();

    recorder.painted = QRegion();
    skin->SetTitle("Velmora  2");
    ASSERT_TRUE(kittest::WaitUntil([&] { return !recorder.painted.isEmpty(); }));
    // The painted area is bounded by the title text's rectangle, under 40 pixels high, so the
    // change repainted neither icon nor buttons.
    EXPECT_EQ(recorder.painted.boundingRect(), skin->TitleTextRect());
    EXPECT_LT(skin->TitleTextRect().height(), 40);

    // The same title again paints nothing; a new skin picture repaints the whole face.
    recorder.painted = QRegion();
    skin->SetTitle("Velmora  2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.painted.isEmpty());
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::darkRed);
    skin->SetSkinPicture(PngBytes(picture));
    ASSERT_TRUE(kittest::WaitUntil([&] { return !recorder.painted.isEmpty(); }));
    EXPECT_EQ(recorder.painted.boundingRect(), skin->rect());

    // Any part painted alone looks as it does in the whole face, title, icon, buttons and colour key.
    const QImage whole = skin->RenderFace();
    for (const QRect& area :
         {skin->TitleTextRect(), QRect(0, 0, 40, 30), skin->TitleButtonRect(WindowEx::kCloseButton),
          QRect(50, 20, 100, 50), QRect(250, 150, 100, 100)}) {
        // Names the area in any failure message.
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(area.x())
                         .arg(area.y())
                         .arg(area.width())
                         .arg(area.height())
                         .toStdString());
        // RenderArea returns only the part inside the skin: 250, 150 sized 100 x 100 on the 300 x
        // 200 face gives a 50 x 50 image.
        EXPECT_EQ(skin->RenderArea(area), whole.copy(area.intersected(skin->rect())));
    }
}

} // namespace
