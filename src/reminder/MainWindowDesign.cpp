/*
 * Builds the main window from its fixed design and gives named access to its parts.
 * BuildMainWindow registers the form as the main window widget and as a tracked program window. It
 * then places every control under its control name through the Add helpers and adds the list and
 * tray menus. Each signal is connected to its handler with the form as context, so the connections
 * go with the form. LoadMainWindow raises the created event before the first show.
 */
#include "reminder/MainWindowDesign.h"

#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditBox.h"
#include "kit/FileDialog.h"
#include "kit/Fonts.h"
#include "kit/FormWindow.h"
#include "kit/LabelEx.h"
#include "kit/PopupMenu.h"
#include "kit/SliderbarEx.h"
#include "kit/SuperlistboxEx.h"
#include "kit/Timer.h"
#include "kit/TrayIcon.h"
#include "kit/WindowEx.h"
#include "reminder/AddHandlers.h"
#include "reminder/AppState.h"
#include "reminder/CountdownHandlers.h"
#include "reminder/Gbk.h"
#include "reminder/ListEditHandlers.h"
#include "reminder/Pictures.h"
#include "reminder/ProgramWindows.h"
#include "reminder/RecordsHandlers.h"
#include "reminder/ScanHandlers.h"
#include "reminder/SettingsHandlers.h"
#include "reminder/TrayHandlers.h"

namespace reminder {

namespace {

// Object names stay UTF-8 Qt strings; captions go through Gbk to CP936 instead.
QString Name(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Places a button in the control font; handler must not be null, since it is called with no
// arguments on each click.
kit::ButtonEx* AddButton(kit::FormWindow* form, const char* name, const char* caption, QRect place,
                         void (*handler)())
{
    auto* button = new kit::ButtonEx(Gbk(caption));
    button->setFont(kit::ControlFont());
    form->Place(button, Name(name), place.x(), place.y(), place.width(), place.height());
    QObject::connect(button, &kit::ButtonEx::clicked, form, [handler] { handler(); });
    return button;
}

kit::LabelEx* AddLabel(kit::FormWindow* form, const char* name, const char* caption, QRect place)
{
    auto* label = new kit::LabelEx(Gbk(caption));
    label->setFont(kit::ControlFont());
    form->Place(label, Name(name), place.x(), place.y(), place.width(), place.height());
    return label;
}

// Unlike buttons and labels, check boxes keep their default font; handler runs on every
// checkToggled signal.
kit::ChoiceboxEx* AddChoicebox(kit::FormWindow* form, const char* name, const char* caption, QRect place,
                               void (*handler)())
{
    auto* box = new kit::ChoiceboxEx(Gbk(caption));
    form->Place(box, Name(name), place.x(), place.y(), place.width(), place.height());
    QObject::connect(box, &kit::ChoiceboxEx::checkToggled, form, [handler] { handler(); });
    return box;
}

// multiLine goes to the EditBox constructor; the event box is the only multi-line box placed.
kit::EditBox* AddEditBox(kit::FormWindow* form, const char* name, bool multiLine, QRect place)
{
    auto* box = new kit::EditBox(multiLine);
    form->Place(box, Name(name), place.x(), place.y(), place.width(), place.height());
    return box;
}

// Both menus are children of the form and are found later by object name; the tray menu also
// becomes the form's notification icon menu.
void AddMenus(kit::FormWindow* form)
{
    auto* listMenu = new kit::PopupMenu(Gbk("超级列表框菜单"), form);
    listMenu->setObjectName(Name("超级列表框菜单"));
    // The edit items sit in a submenu, each editing one column of the current row.
    kit::PopupMenu* edit = listMenu->AddSubmenu(Gbk("修改"));
    edit->AddItem(Gbk("名字"), &OnEditNameSelected);
    edit->AddItem(Gbk("时间"), &OnEditTimeSelected);
    edit->AddItem(Gbk("事件"), &OnEditEventSelected);
    listMenu->AddItem(Gbk("删除"), &OnDeleteRowSelected);
    listMenu->AddItem(Gbk("清空列表"), &OnClearListSelected);
    listMenu->AddItem(Gbk("信息")); // nothing happens when it is chosen

    auto* trayMenu = new kit::PopupMenu(Gbk("托盘菜单"), form);
    trayMenu->setObjectName(Name("托盘菜单"));
    trayMenu->AddItem(Gbk("显示/隐藏"), &OnTrayShowHide);
    trayMenu->AddItem(Gbk("停止/继续"), &OnTrayStopOrContinue);
    trayMenu->AddItem(Gbk("退出"), &OnTrayExit);
    form->SetNotificationIconMenu(trayMenu);
}

} // namespace

kit::FormWindow* BuildMainWindow()
{
    auto* form = new kit::FormWindow(QStringLiteral("MainWindow"), kMainWindowWidth, kMainWindowHeight);
    form->SetBackgroundColour(QColor(0, 255, 64));
    SetMainWindowWidget(form);
    TrackProgramWindow(form);

    AddButton(form, "按钮EX_倒计时提醒", "倒计时提醒", {592, 80, 88, 32}, &OnCountdownClicked);
    // The label sits just left of the slider, with the same top, width and height.
    AddLabel(form, "标签EX_自定义透明度", "自定义透明度==建议不要太小，以免下次启动时看不清==", {733, 48, 16, 392});

    auto* slider = new kit::SliderbarEx;
    // The range is 5 to 250 and the starting position is 160; each move calls
    // OnTransparencyChanged.
    slider->SetRange(5, 250);
    slider->SetPosition(160);
    form->Place(slider, Name("滑块条EX1"), 752, 48, 16, 392);
    QObject::connect(slider, &kit::SliderbarEx::positionChanged, form, [] { OnTransparencyChanged(); });

    AddChoicebox(form, "选择框EX_保存自定义皮肤", "保存自定义皮肤", {528, 156, 120, 16}, &OnSaveSkinToggled);

    // The file dialog is found by object name like the controls; it offers bmp files and starts in
    // C:\.
    auto* dialog = new kit::FileDialog(form);
    dialog->setObjectName(Name("通用对话框_皮肤图片"));
    dialog->SetTitle(Gbk("选择图片所在路径"));
    dialog->SetFilter("bmp");
    dialog->SetInitialDirectory("C:\\");
    dialog->SetDefaultExtension("bmp");

    AddChoicebox(form, "选择框EX_窗口置顶", "窗口置顶", {528, 138, 88, 16}, &OnTopmostToggled);
    AddChoicebox(form, "选择框EX_弹窗提示", "弹窗提示", {528, 120, 88, 16}, &OnPopupToggled);
    AddButton(form, "按钮EX_自定义皮肤", "自定义皮肤", {592, 44, 90, 32}, &OnCustomSkinClicked);

    kit::LabelEx* status = AddLabel(form, "标签EX_提示", "", {307, 120, 200, 56});
    status->SetTextColour(QColor(255, 0, 0));
    status->SetOpacity(160);

    AddButton(form, "按钮EX_读取记录", "读取记录", {497, 80, 90, 32}, &OnLoadRecordsClicked);
    AddButton(form, "按钮EX_保存记录", "保存记录", {402, 80, 90, 32}, &OnSaveRecordsClicked);
    AddButton(form, "按钮EX_获取时间", "获取时间", {307, 80, 90, 32}, &OnGetTimeClicked);

    // A right click on a row passes the row number to OnListRowMenuRequested, which selects that
    // row and pops up the list menu.
    auto* list = new kit::SuperlistboxEx;
    form->Place(list, Name("超级列表框EX1"), 11, 184, 717, 288);
    QObject::connect(list, &kit::SuperlistboxEx::rowRightClicked, form,
                     [](int row) { OnListRowMenuRequested(row); });

    AddButton(form, "按钮EX_停止或继续", "停止/继续", {497, 44, 90, 32}, &OnStopOrContinueClicked);
    AddEditBox(form, "编辑框_姓名", false, {80, 44, 208, 24});
    AddEditBox(form, "编辑框_事件", true, {80, 118, 208, 58});
    AddEditBox(form, "编辑框_时间", false, {80, 81, 208, 24});
    AddButton(form, "按钮_开始", "开始", {402, 44, 90, 32}, &OnStartClicked);
    AddLabel(form, "标签EX_事件", "事件：", {24, 118, 44, 24});
    AddLabel(form, "标签EX_时间", "时间：", {24, 81, 44, 24});
    AddLabel(form, "标签EX_姓名", "姓名：", {24, 44, 44, 24});
    AddButton(form, "按钮EX_添加待办事项", "添加待办事项", {307, 44, 90, 32}, &OnAddReminderClicked);

    // Only the interval, 1000 ms, is set here; each tick calls OnClockTick.
    auto* clock = new kit::Timer(form);
    clock->setObjectName(Name("时钟1"));
    QObject::connect(clock, &kit::Timer::tick, form, [] { OnClockTick(); });
    clock->SetInterval(1000);

    // Lowered after all the controls, the skin lies beneath them; unlike the countdown window's
    // skin, it has no maximise button.
    auto* skin = new kit::WindowEx(form, kit::WindowEx::kMinimiseButton | kit::WindowEx::kCloseButton);
    skin->setObjectName(Name("窗口EX_到时提醒窗口"));
    skin->setFont(kit::ControlFont());
    skin->SetTitle("Velmora");
    skin->SetIcon(ProgramIconBytes());
    skin->lower();

    AddMenus(form);

    // created fires from LoadMainWindow before the show; destroying and the tray icon's event
    // codes go to their own handlers.
    QObject::connect(form, &kit::FormWindow::created, form, [] { OnMainWindowCreated(); });
    QObject::connect(form, &kit::FormWindow::destroying, form, [] { OnMainWindowDestroying(); });
    QObject::connect(form, &kit::FormWindow::notificationIconEvent, form, [](int code) { OnTrayEvent(code); });
    return form;
}

// The order is build, created event, show, so the created handlers see the full window before it
// appears.
kit::FormWindow* LoadMainWindow()
{
    kit::FormWindow* form = BuildMainWindow();
    form->RaiseCreated();
    form->show();
    return form;
}

kit::FormWindow* MainWindow()
{
    // Null when no main window widget is stored or when the stored one is not a FormWindow.
    return qobject_cast<kit::FormWindow*>(MainWindowWidget());
}

kit::SuperlistboxEx* ReminderList()
{
    // Each name here must match the one given at build time character for character, so renaming a
    // control means changing both places.
    return MainControl<kit::SuperlistboxEx>("超级列表框EX1");
}

kit::LabelEx* StatusLabel()
{
    return MainControl<kit::LabelEx>("标签EX_提示");
}

kit::EditBox* NameBox()
{
    return MainControl<kit::EditBox>("编辑框_姓名");
}

kit::EditBox* TimeBox()
{
    return MainControl<kit::EditBox>("编辑框_时间");
}

kit::EditBox* EventBox()
{
    return MainControl<kit::EditBox>("编辑框_事件");
}

kit::ChoiceboxEx* PopupBox()
{
    return MainControl<kit::ChoiceboxEx>("选择框EX_弹窗提示");
}

kit::ChoiceboxEx* TopmostBox()
{
    return MainControl<kit::ChoiceboxEx>("选择框EX_窗口置顶");
}

kit::ChoiceboxEx* SaveSkinBox()
{
    return MainControl<kit::ChoiceboxEx>("选择框EX_保存自定义皮肤");
}

kit::SliderbarEx* TransparencySlider()
{
    return MainControl<kit::SliderbarEx>("滑块条EX1");
}

kit::WindowEx* MainSkinWindow()
{
    return MainControl<kit::WindowEx>("窗口EX_到时提醒窗口");
}

kit::FileDialog* SkinPictureDialog()
{
    return MainControl<kit::FileDialog>("通用对话框_皮肤图片");
}

kit::Timer* ClockTimer()
{
    return MainControl<kit::Timer>("时钟1");
}

kit::PopupMenu* ListMenu()
{
    return MainControl<kit::PopupMenu>("超级列表框菜单");
}

kit::PopupMenu* TrayMenu()
{
    return MainControl<kit::PopupMenu>("托盘菜单");
}

// BuildMainWindow places nothing named 托盘图标, so this finds the icon only after other code adds an
// object under that name.
kit::TrayIcon* MainTrayIcon()
{
    return MainControl<kit::TrayIcon>("托盘图标");
}

} // namespace reminder
