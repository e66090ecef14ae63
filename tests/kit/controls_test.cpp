/*
 * Drives each kit control through Qt Test as a user would and checks its state, its signals and
 * what it paints. Expected texts are built as GBK through Gbk because the controls take and hand
 * back runtime::Text in that code page, while Qt's own view shows it decoded (currentText returns
 * the Unicode string). Tests that send keys or clicks first show the widget through ShowAndWait,
 * since input from QTest needs an exposed window. Handlers are connected before acting, so what a
 * handler reads during a signal shows whether the signal came before or after the state changed.
 * Drawn results are compared as grabbed or rendered images.
 */
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/ComboboxEx.h"
#include "kit/EditBox.h"
#include "kit/EditboxEx.h"
#include "kit/Fonts.h"
#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "kit/PictureEx.h"
#include "kit/SliderbarEx.h"
#include "kit/Timer.h"
#include "platform/CodePage.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "KitTestWait.h"

namespace {

// Converts a UTF-8 literal to the GBK bytes the controls store, so expectations compare like with
// like against what the controls hand back.
runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// ASSERT_TRUE inside a helper only returns from this function, so the calling test carries on
// after a failed exposure; the failure is still recorded.
template <typename Widget> void ShowAndWait(Widget& widget)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

TEST(ComboboxTest, ItemsKeepTheirValuesAndNoItemIsChosenUntilTheUserChooses)
{
    kit::ComboboxEx combo;
    // Each unit is added at 1-based position i + 1 with value i + 1, and the call returns that
    // position, so the three items end with values 1, 2 and 3.
    const char* units[] = {"秒钟", "分钟", "小时"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kit::exui_jiaruxiangmu_ComboboxEx(&combo, Gbk(units[i]), i + 1, i + 1), i + 1);
    EXPECT_EQ(combo.ItemCount(), 3);
    // Item numbers are 1-based, so 0 means nothing chosen; adding items does not choose one.
    EXPECT_EQ(combo.CurrentItem(), 0);
    // Reading the value of item 0 gives 0 rather than failing.
    EXPECT_EQ(kit::exui_qushuzhi_ComboboxEx(&combo, combo.CurrentItem()), 0);

    // Items 1 to 3 give their values; 0, one past the end (4) and a negative index all give 0.
    const struct
    {
        int item;
        int value;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(kit::exui_qushuzhi_ComboboxEx(&combo, c.item), c.value) << "item " << c.item;
    // ItemText uses the same 1-based numbering: item 2 is the second unit added.
    EXPECT_EQ(combo.ItemText(2), Gbk("分钟"));

    // Inserting before an item moves the later ones down.
    EXPECT_EQ(kit::exui_jiaruxiangmu_ComboboxEx(&combo, "first", 9, 1), 1);
    // After "first" is inserted at position 1, the old first item (value 1) sits at 2.
    EXPECT_EQ(kit::exui_qushuzhi_ComboboxEx(&combo, 2), 1);
    // Position 0 appends: with four items the new one becomes item 5, and the choice stays at 0.
    EXPECT_EQ(kit::exui_jiaruxiangmu_ComboboxEx(&combo, "last", 7, 0), 5);
    EXPECT_EQ(combo.CurrentItem(), 0);
    // A null control reads as 0 too.
    EXPECT_EQ(kit::exui_qushuzhi_ComboboxEx(nullptr, 1), 0);
}

TEST(ComboboxTest, ChoosingAnItemRaisesSelectionChangedAfterTheChoice)
{
    kit::ComboboxEx combo;
    combo.AddItem("a", 1);
    combo.AddItem("b", 2);
    ShowAndWait(combo);
    int valueSeen = -1;
    // The handler reads the value while selectionChanged is raised, so it records the new choice
    // only if the signal follows the change.
    QObject::connect(&combo, &kit::ComboboxEx::selectionChanged,
                     [&] { valueSeen = kit::exui_qushuzhi_ComboboxEx(&combo, combo.CurrentItem()); });
    QSignalSpy spy(&combo, &kit::ComboboxEx::selectionChanged);
    combo.setFocus();
    // Key_Down on the focused box moves the choice away from nothing, as a user would.
    QTest::keyClick(&combo, Qt::Key_Down);
    ASSERT_GE(spy.size(), 1);
    EXPECT_EQ(valueSeen, combo.ItemValue(combo.CurrentItem()));
    EXPECT_NE(combo.CurrentItem(), 0);

    // Code that picks an item raises nothing.
    spy.clear();
    // Going to 2 and back to 0 shows that choices made from code, clearing included, raise no
    // selectionChanged.
    combo.SetCurrentItem(2);
    combo.SetCurrentItem(0);
    EXPECT_EQ(combo.CurrentItem(), 0);
    EXPECT_EQ(spy.size(), 0);
}

// A tag is data the program keeps with the control: the box draws exactly as one without it.
TEST(ComboboxTest, ATagIsKeptAsDataAndNeverDrawn)
{
    // The two boxes differ only in the tag, so any pixel difference between their grabs would come
    // from the tag.
    kit::ComboboxEx tagged;
    kit::ComboboxEx plain;
    for (kit::ComboboxEx* combo : {&tagged, &plain}) {
        combo->resize(50, 24);
        combo->AddItem(Gbk("秒钟"), 1);
    }
    EXPECT_EQ(tagged.Tag(), "");
    tagged.SetTag(Gbk("选择时间单位"));
    EXPECT_EQ(tagged.Tag(), Gbk("选择时间单位"));
    EXPECT_EQ(tagged.CurrentItem(), 0);
    // The tag reaches Qt's view neither as current text nor as placeholder.
    EXPECT_TRUE(tagged.currentText().isEmpty());
    EXPECT_TRUE(tagged.placeholderText().isEmpty());
    EXPECT_EQ(tagged.grab().toImage(), plain.grab().toImage());

    // Once an item is chosen the box shows it.
    tagged.SetCurrentItem(1);
    EXPECT_EQ(tagged.currentText(), QStringLiteral("秒钟"));
    // The grabs now differ, which shows the comparison above can see drawn text.
    EXPECT_NE(tagged.grab().toImage(), plain.grab().toImage());
}

TEST(ChoiceboxTest, ToggleIsRaisedAfterTheStateChangedAndOnlyForTheUser)
{
    kit::ChoiceboxEx box(Gbk("弹窗提示"));
    box.resize(88, 16);
    ShowAndWait(box);
    std::vector<bool> statesSeen;
    // The handler records Checked() when checkToggled is raised, so the recorded states show the
    // signal follows the change.
    QObject::connect(&box, &kit::ChoiceboxEx::checkToggled, [&] { statesSeen.push_back(box.Checked()); });

    // (6, 8) lies near the left edge of the 88 x 16 box at its vertical middle; two clicks there
    // toggle on, then off.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 8));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(statesSeen, (std::vector<bool>{true, false}));

    // SetChecked from code changes the state but statesSeen keeps two entries: no signal.
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(statesSeen.size(), 2u);
    EXPECT_EQ(box.Caption(), Gbk("弹窗提示"));
}

TEST(SliderbarTest, RangeClampsAndOnlyUserMovesRaisePositionChanged)
{
    kit::SliderbarEx slider;
    slider.resize(16, 392);
    slider.SetRange(5, 250);
    slider.SetPosition(160);
    EXPECT_EQ(slider.orientation(), Qt::Vertical);
    QSignalSpy spy(&slider, &kit::SliderbarEx::positionChanged);

    // Positions outside 5..250 clamp to the nearer end, -1 included; the last case leaves the
    // slider at 200 for the key test below.
    const struct
    {
        int set;
        int expected;
    } cases[] = {{160, 160}, {4, 5}, {251, 250}, {-1, 5}, {200, 200}};
    for (const auto& c : cases) {
        slider.SetPosition(c.set);
        EXPECT_EQ(slider.Position(), c.expected);
    }
    // None of the SetPosition calls raised positionChanged.
    EXPECT_EQ(spy.size(), 0);

    ShowAndWait(slider);
    slider.setFocus();
    int positionSeen = 0;
    QObject::connect(&slider, &kit::SliderbarEx::positionChanged, [&] { positionSeen = slider.Position(); });
    // Key_Up raises the position one step, 200 to 201, and the handler already sees the new value.
    QTest::keyClick(&slider, Qt::Key_Up);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(positionSeen, 201);
    EXPECT_EQ(slider.Minimum(), 5);
    EXPECT_EQ(slider.Maximum(), 250);
}

TEST(EditBoxTest, MultiLineBoxHandsOverCrLfAndSingleLineKeepsOneLine)
{
    // true builds the multi-line editor, a QPlainTextEdit; false builds a single-line QLineEdit.
    kit::EditBox lines(true);
    lines.resize(208, 58);
    ShowAndWait(lines);
    auto* editor = qobject_cast<QPlainTextEdit*>(lines.Editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(Qt::black));

    editor->setFocus();
    QTest::keyClicks(editor, "one");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "two");
    // Return typed in the editor comes back from Text as CR LF.
    EXPECT_EQ(lines.Text(), "one\r\ntwo");

    // Texts already in CR LF, empty, or holding an empty line survive a SetText and Text round
    // trip unchanged, trailing CR LF included.
    const runtime::Text texts[] = {Gbk("开会\r\n带材料\r\n"), "", "a\r\n\r\nb"};
    for (const runtime::Text& text : texts) {
        lines.SetText(text);
        EXPECT_EQ(lines.Text(), text);
    }
    // A lone LF is normalised: Text returns CR LF for it.
    lines.SetText("lf\nonly");
    EXPECT_EQ(lines.Text(), "lf\r\nonly");

    kit::EditBox line(false);
    ASSERT_NE(qobject_cast<QLineEdit*>(line.Editor()), nullptr);
    // Leading and trailing spaces are kept on the single line.
    line.SetText(Gbk(" 张三 "));
    EXPECT_EQ(line.Text(), Gbk(" 张三 "));
}

TEST(LabelTest, NarrowLabelRunsOneCharacterALineAndKeepsColourAndOpacity)
{
    kit::LabelEx narrow(Gbk("自定义透明度==建议不要太小，以免下次启动时看不清=="));
    narrow.resize(16, 392);
    // Every Chinese character takes a line of its own (a pair of narrow "=" may share one).
    int wide = 0;
    // Counts non-ASCII characters; each needs its own line in a 16-pixel-wide label, so that count
    // is the floor and one line per character the ceiling.
    for (QChar c : narrow.CaptionText())
        wide += c.unicode() > 0x7F ? 1 : 0;
    EXPECT_GE(narrow.LineCount(), wide);
    EXPECT_LE(narrow.LineCount(), narrow.CaptionText().size());

    kit::LabelEx status;
    status.resize(200, 56);
    status.SetTextColour(QColor(255, 0, 0));
    status.SetOpacity(160);
    status.SetCaption(Gbk("启动成功"));
    EXPECT_EQ(status.Caption(), Gbk("启动成功"));
    EXPECT_EQ(status.LineCount(), 1);

    // Painted red at 160 of 255 on a transparent ground.
    QImage image(status.size(), QImage::Format_ARGB32);
    // Starting fully transparent lets any nonzero alpha be counted as the label's ink.
    image.fill(Qt::transparent);
    status.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++inked;
            // Antialiased edges can be fainter than 160, hence LE; green stays 0 because the
            // colour is pure red.
            EXPECT_LE(pixel.alpha(), 160);
            EXPECT_EQ(pixel.green(), 0);
        }
    // At least one pixel must be drawn, or the checks in the loop prove nothing.
    EXPECT_GT(inked, 0);
}

TEST(PictureTest, LeftReleaseOverThePictureRaisesTheEventOnce)
{
    // Builds real PNG bytes in memory, since SetPicture takes encoded bytes.
    QImage back(23, 25, QImage::Format_ARGB32);
    back.fill(QColor(10, 20, 30, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    back.save(&buffer, "PNG");

    kit::PictureEx picture;
    picture.resize(36, 35);
    picture.SetPicture(runtime::ByteBuffer(bytes.begin(), bytes.end()));
    EXPECT_TRUE(picture.HasPicture());
    ShowAndWait(picture);
    QSignalSpy spy(&picture, &kit::PictureEx::leftReleased);

    // (18, 17) is near the centre of the 36 x 35 control.
    QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(18, 17));
    EXPECT_EQ(spy.size(), 1);
    // The right click must add nothing to the spy, checked together with the next case.
    QTest::mouseClick(&picture, Qt::RightButton, {}, QPoint(18, 17));
    // Pressed on the picture, released outside it.
    QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(18, 17));
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(spy.size(), 1);

    // A single byte that is no image leaves the control without a picture, replacing the one it
    // had.
    picture.SetPicture({'x'});
    EXPECT_FALSE(picture.HasPicture());
}

TEST(ButtonAndFontTest, ControlsCarryTheDesignFontWithACjkFallback)
{
    kit::ButtonEx button(Gbk("添加待办事项"));
    EXPECT_EQ(button.Caption(), Gbk("添加待办事项"));
    QSignalSpy spy(&button, &QAbstractButton::clicked);
    button.resize(90, 32);
    ShowAndWait(button);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.size(), 1);

    // The design font is 12 pixels high.
    EXPECT_EQ(button.font().pixelSize(), 12);
    EXPECT_TRUE(button.font().families().contains(kit::ControlFontFamily()));
    // The face that draws is an installed one able to show Chinese.
    EXPECT_TRUE(QFontDatabase::families().contains(kit::ControlFontFamily()));
    // QFontInfo reports the face actually resolved, so this fails if a fallback face is drawn
    // instead.
    EXPECT_EQ(QFontInfo(kit::ControlFont()).family(), kit::ControlFontFamily());
    // Gaps made of spaces keep their design width: 18 spaces are 108 pixels.
    QTextLayout gap(
        kit::WithDesignSpaces(QStringLiteral("a") + QString(18, QLatin1Char(' ')) + QStringLiteral("a")),
        kit::ControlFont());
    gap.beginLayout();
    QTextLine line = gap.createLine();
    gap.endLayout();
    // cursorToX(1) is after the first "a" and cursorToX(19) after the 18 spaces, so the difference
    // is the gap: 18 times 6 pixels is 108, within one pixel.
    EXPECT_NEAR(line.cursorToX(19) - line.cursorToX(1), 108, 1);

    kit::EditboxEx edit(Gbk("需要提醒的事件"));
    EXPECT_EQ(edit.Text(), Gbk("需要提醒的事件"));
}

TEST(TimerTest, TicksWhileRunningAndStopsAtZero)
{
    kit::Timer timer;
    QSignalSpy spy(&timer, &kit::Timer::tick);
    // A nonzero interval starts the timer at once; 0 stops it.
    timer.SetInterval(1);
    EXPECT_TRUE(timer.Running());
    // Two ticks show it repeats rather than firing once.
    EXPECT_TRUE(kittest::WaitUntil([&] { return spy.size() >= 2; }));
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
}

} // namespace
