/*
 * Wraps QMenu trees so that items carry handlers and can be run by path as well as by choice. A
 * top-level menu creates and owns its QMenu. Submenus share their parent's root, so one flag on
 * the root marks the time its popup is open. During that time Popup runs the chosen handler after
 * exec returns, and OnActionTriggered ignores the triggered signal. Outside it, the signal runs
 * the handler. A process-wide hook lets tests replace the popup with a chosen path.
 */
#include "kit/PopupMenu.h"

#include "kit/QtText.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace kit {

namespace {

// Shared by every menu; Popup consults it before showing anything.
PopupMenu::PopupHook& Hook()
{
    static PopupMenu::PopupHook hook;
    return hook;
}

} // namespace

PopupMenu::PopupMenu(const runtime::Text& title, QWidget* owner)
    : PopupMenu(ToQString(title), owner, new QMenu(ToQString(title), owner), nullptr)
{
    // Set only by the public constructor; submenus built by AddSubmenu keep false, as their QMenu
    // comes from addMenu.
    m_ownsMenu = true;
}

// A null root makes this menu its own root.
PopupMenu::PopupMenu(const QString& title, QWidget* owner, QMenu* menu, PopupMenu* root)
    : QObject(owner), m_title(title), m_owner(owner), m_menu(menu), m_ownsMenu(false),
      m_root(root ? root : this)
{
}

// The QPointer reads null when the owner has already destroyed the menu, and deleting null does
// nothing.
PopupMenu::~PopupMenu()
{
    // A submenu's QMenu belongs to its parent menu.
    if (m_ownsMenu)
        delete m_menu.data();
}

PopupMenu* PopupMenu::AddSubmenu(const runtime::Text& title)
{
    const QString qtitle = ToQString(title);
    QMenu* menu = m_menu->addMenu(qtitle);
    auto* submenu = new PopupMenu(qtitle, m_owner, menu, m_root);
    // Reparented to this menu, so the submenu object is destroyed with it.
    submenu->setParent(this);
    m_items.push_back(Item{qtitle, menu->menuAction(), {}, submenu});
    return submenu;
}

void PopupMenu::AddItem(const runtime::Text& text, std::function<void()> handler)
{
    const QString qtext = ToQString(text);
    QAction* action = m_menu->addAction(qtext);
    m_items.push_back(Item{qtext, action, std::move(handler), nullptr});
    // Each action's trigger goes to the menu that added it; OnActionTriggered checks the root's
    // flag, so a nested item chosen during the root's popup is skipped there too.
    connect(action, &QAction::triggered, this, [this, action] { OnActionTriggered(action); });
}

void PopupMenu::OnActionTriggered(const QAction* action)
{
    // While the root's own popup is open, Popup runs the handler once exec returns; running it
    // here as well would run it twice.
    if (m_root->m_inOwnPopup)
        return;
    if (const Item* item = FindAction(action)) {
        const std::function<void()> handler = item->handler; // the handler may delete this menu
        if (handler)
            handler();
    }
}

void PopupMenu::CollectPaths(const QString& prefix, QStringList* paths) const
{
    for (const Item& item : m_items) {
        // Example: item 名字 under submenu 修改 gives "修改/名字"; a submenu adds only its items' paths,
        // so an empty submenu adds none.
        const QString path = prefix.isEmpty() ? item.text : prefix + QLatin1Char('/') + item.text;
        if (item.submenu)
            item.submenu->CollectPaths(path, paths);
        else
            paths->append(path);
    }
}

QStringList PopupMenu::ItemPaths() const
{
    QStringList paths;
    CollectPaths(QString(), &paths);
    return paths;
}

bool PopupMenu::Trigger(const QString& path)
{
    // An item's own text may hold "/" ("显示/隐藏"), so a whole item text is tried before a submenu prefix.
    for (const Item& item : m_items) {
        if (item.submenu) {
            const QString prefix = item.text + QLatin1Char('/');
            // A submenu whose prefix matches but whose subtree has no such item falls through to
            // later items, where a plain item whose text holds that slash can still match.
            if (path.startsWith(prefix) && item.submenu->Trigger(path.mid(prefix.size())))
                return true;
            continue;
        }
        if (item.text != path)
            continue;
        const std::function<void()> handler = item.handler; // the handler may delete this menu
        if (handler)
            handler();
        return true;
    }
    return false;
}

const PopupMenu::Item* PopupMenu::FindAction(const QAction* action) const
{
    for (const Item& item : m_items) {
        if (item.submenu) {
            if (const Item* found = item.submenu->FindAction(action))
                return found;
        } else if (item.action == action) {
            return &item;
        }
    }
    return nullptr;
}

void PopupMenu::Popup(const QPoint& topLeft)
{
    // With the test hook set no menu shows: a non-empty path is run through Trigger, an empty one
    // dismisses.
    if (Hook()) {
        const QString choice = Hook()(*this);
        if (!choice.isEmpty())
            Trigger(choice);
        return;
    }
    // exec runs a nested event loop in which this menu may be destroyed; alive then reads null and
    // no member is touched.
    QPointer<PopupMenu> alive(this);
    // The item chosen here also reports itself as triggered; it runs once, below.
    m_root->m_inOwnPopup = true;
    const QAction* chosen = m_menu->exec(topLeft);
    if (!alive)
        return;
    m_root->m_inOwnPopup = false;
    // Null when the menu was dismissed.
    if (!chosen)
        return;
    // FindAction searches the submenus too, since exec can return an action from a nested menu.
    if (const Item* item = FindAction(chosen)) {
        const std::function<void()> handler = item->handler;
        if (handler)
            handler();
    }
}

void PopupMenu::PopupAtCursor()
{
    Popup(QCursor::pos() + QPoint(3, 3));
}

void PopupMenu::PopupForTray()
{
    if (m_owner) {
        m_owner->raise();
        m_owner->activateWindow();
    }
    const QPoint cursor = QCursor::pos();
    // Example: cursor at (800, 600) and a menu 150 wide give a top-left of (645, 595), so the
    // right edge sits 5 left of the cursor.
    Popup(QPoint(cursor.x() - 5 - m_menu->sizeHint().width(), cursor.y() - 5));
}

void PopupMenu::SetPopupHookForTesting(PopupHook hook)
{
    Hook() = std::move(hook);
}

} // namespace kit
