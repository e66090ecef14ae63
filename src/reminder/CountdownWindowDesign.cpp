/*
 * Builds the countdown window from its fixed design and gives named access to its controls.
 * BuildCountdownWindow registers the form as the countdown window widget and as a tracked program
 * window. It then places each control under its control name and connects the signals to the
 * countdown handlers. LoadCountdownWindow raises the created event before the first show. GapFont
 * picks a face whose spaces keep the caption's gaps as wide as the boxes placed over them.
 */
#include "reminder/CountdownWindowDesign.h"

#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/ComboboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/Fonts.h"
#include "kit/FormWindow.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "kit/WindowEx.h"
#include "reminder/AppState.h"
#include "reminder/CountdownHandlers.h"
#include "reminder/Gbk.h"
#include "reminder/Pictures.h"
#include "reminder/ProgramWindows.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace reminder {

namespace {

// Object names stay UTF-8 Qt strings; only the captions shown to the user go through Gbk to CP936.
QString Name(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The gaps of the explanation are counted in spaces half as wide as a Chinese character (as in the designed
// face); with other faces the text would run under the three boxes it frames, or wrap. A face with half-width
// Latin letters, its letters drawn slightly tighter, keeps every word clear of the boxes.
QFont GapFont()
{
    QFont font = kit::ControlFont();
    const QString family = kit::ControlFontFamily();
    if (family == QStringLiteral("宋体") || family == QStringLiteral("SimSun") || family == QStringLiteral("NSimSun"))
        return font;
    const QString mono = QStringLiteral("WenQuanYi Micro Hei Mono");
    // Without the monospaced face installed, the control font is kept as it is.
    if (!QFontDatabase::hasFamily(mono))
        return font;
    font.setFamilies({mono});
    const qreal space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    // AbsoluteSpacing adds 6.4 minus the space's own advance to every character, so each space
    // advances 6.4 in all; a 5.0-wide space, for example, gets 1.4 extra.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6.4 - space);
    return font;
}

// Passes the rectangle's corner and size to FormWindow::Place with the converted name, so the
// accessors below can find the control by that name.
void Place(kit::FormWindow* form, QWidget* control, const char* name, QRect place)
{
    form->Place(control, Name(name), place.x(), place.y(), place.width(), place.height());
}

} // namespace

kit::FormWindow* BuildCountdownWindow()
{
    // The form is registered and tracked before any control is placed; once tracked, its
    // destruction counts toward ending the message loop.
    auto* form =
        new kit::FormWindow(QStringLiteral("CountdownWindow"), kCountdownWindowWidth, kCountdownWindowHeight);
    form->setWindowTitle(QString::fromUtf8("倒计时窗口"));
    SetCountdownWindowWidget(form);
    TrackProgramWindow(form);

    auto* status = new kit::LabelEx(Gbk("状态"));
    status->setFont(kit::ControlFont());
    status->SetTextColour(QColor(255, 0, 255));
    Place(form, status, "标签EX_倒计时状态", {184, 112, 112, 16});

    Place(form, new kit::EditboxEx, "编辑框EX_提醒次数", {223, 72, 36, 24});

    Place(form, new kit::ChoiceboxEx(Gbk("弹窗提示")), "选择框EX_倒计时弹窗提示", {221, 52, 72, 16});

    auto* topmost = new kit::ChoiceboxEx(Gbk("窗口置顶"));
    Place(form, topmost, "选择框EX_倒计时窗口置顶", {221, 32, 72, 16});
    // Each connection uses the form as its context, so it is dropped when the form is destroyed.
    QObject::connect(topmost, &kit::ChoiceboxEx::checkToggled, form, [] { OnCountdownTopmostToggled(); });

    auto* unit = new kit::ComboboxEx;
    unit->setFont(kit::ControlFont());
    unit->SetTag(Gbk("选择时间单位"));
    Place(form, unit, "组合框EX_时间单位", {77, 72, 50, 24});
    QObject::connect(unit, &kit::ComboboxEx::selectionChanged, form, [] { OnTimeUnitChanged(); });

    auto* back = new kit::PictureEx;
    back->SetPicture(BackButtonBytes());
    Place(form, back, "图片框EX1", {0, 29, 36, 35});
    QObject::connect(back, &kit::PictureEx::leftReleased, form, [] { OnCountdownBackClicked(); });

    auto* eventBox = new kit::EditboxEx(Gbk("需要提醒的事件"));
    eventBox->setFont(kit::ControlFont());
    Place(form, eventBox, "编辑框EX_倒计时事件", {12, 104, 168, 72});

    Place(form, new kit::EditboxEx, "编辑框EX_倒计时时间", {26, 72, 46, 24});

    // The interval box, the unit box and the count box sit in the gaps of this caption.
    const std::string caption = "每" + std::string(18, ' ') + "提醒一次,共提醒" + std::string(7, ' ') + "次；";
    // The whole UTF-8 caption, spaces included, is converted to CP936 before the label gets it.
    auto* explanation = new kit::LabelEx(Gbk(caption.c_str()));
    explanation->setFont(GapFont());
    Place(form, explanation, "标签EX_倒计时说明", {9, 71, 292, 26});
    // Under the three boxes it frames, so that they stay on top and take the clicks.
    explanation->lower();

    auto* start = new kit::ButtonEx(Gbk("倒计时开始"));
    start->setFont(kit::ControlFont());
    Place(form, start, "按钮EX_倒计时开始", {205, 145, 88, 32});
    QObject::connect(start, &kit::ButtonEx::clicked, form, [] { OnCountdownStartClicked(); });

    auto* skin = new kit::WindowEx(form, kit::WindowEx::kMinimiseButton | kit::WindowEx::kMaximiseButton |
                                             kit::WindowEx::kCloseButton);
    skin->setObjectName(Name("窗口EX_倒计时窗口"));
    skin->setFont(kit::ControlFont());
    skin->SetTitle(Gbk("倒计时窗口"));
    skin->SetIcon(CountdownIconBytes());
    // Lowered after the explanation, the skin ends up beneath it and beneath every other control.
    skin->lower();

    QObject::connect(form, &kit::FormWindow::created, form, [] { OnCountdownWindowCreated(); });
    // Only the destroying handler is given the form, captured by pointer; the created handler
    // takes nothing.
    QObject::connect(form, &kit::FormWindow::destroying, form, [form] { OnCountdownWindowDestroying(form); });
    return form;
}

kit::FormWindow* LoadCountdownWindow()
{
    kit::FormWindow* form = BuildCountdownWindow();
    // The created handlers run before the form is first shown.
    form->RaiseCreated();
    form->show();
    return form;
}

kit::FormWindow* CountdownWindow()
{
    // Null when no widget is stored or when the stored one is not a FormWindow.
    return qobject_cast<kit::FormWindow*>(CountdownWindowWidget());
}

kit::LabelEx* CountdownStatusLabel()
{
    // Each accessor must use exactly the name given in BuildCountdownWindow, so renaming a control
    // means changing both places.
    return CountdownControl<kit::LabelEx>("标签EX_倒计时状态");
}

kit::EditboxEx* RepeatCountBox()
{
    return CountdownControl<kit::EditboxEx>("编辑框EX_提醒次数");
}

kit::ChoiceboxEx* CountdownPopupBox()
{
    return CountdownControl<kit::ChoiceboxEx>("选择框EX_倒计时弹窗提示");
}

kit::ChoiceboxEx* CountdownTopmostBox()
{
    return CountdownControl<kit::ChoiceboxEx>("选择框EX_倒计时窗口置顶");
}

kit::ComboboxEx* TimeUnitCombo()
{
    return CountdownControl<kit::ComboboxEx>("组合框EX_时间单位");
}

kit::PictureEx* BackPicture()
{
    return CountdownControl<kit::PictureEx>("图片框EX1");
}

kit::EditboxEx* CountdownEventBox()
{
    return CountdownControl<kit::EditboxEx>("编辑框EX_倒计时事件");
}

kit::EditboxEx* IntervalBox()
{
    return CountdownControl<kit::EditboxEx>("编辑框EX_倒计时时间");
}

kit::ButtonEx* CountdownStartButton()
{
    return CountdownControl<kit::ButtonEx>("按钮EX_倒计时开始");
}

kit::WindowEx* CountdownSkinWindow()
{
    return CountdownControl<kit::WindowEx>("窗口EX_倒计时窗口");
}

} // namespace reminder
