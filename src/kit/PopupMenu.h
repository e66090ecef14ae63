#pragma once

#include "runtime/Types.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace kit {

// A window's popup menu: plain items with handlers and submenus. The handler of the chosen item runs after
// the menu has closed; dismissing the menu runs nothing. Items are addressed by path, "修改/名字".
// An item chosen elsewhere than in the menu's own popup (the same menu exported to the desktop with a
// notification icon) runs the same handler.
class PopupMenu : public QObject
{
    Q_OBJECT

  public:
    // The menu lives as long as owner (the window it belongs to).
    PopupMenu(const runtime::Text& title, QWidget* owner);
    ~PopupMenu() override;

    QString Title() const { return m_title; }

    PopupMenu* AddSubmenu(const runtime::Text& title);
    // An item without a handler does nothing when chosen.
    void AddItem(const runtime::Text& text, std::function<void()> handler = {});

    // Paths of every item, submenus' items included, in menu order.
    QStringList ItemPaths() const;

    // Runs the handler of the item at path; false when there is no such item.
    bool Trigger(const QString& path);

    // Modal: shows the menu with its top-left corner at the cursor moved 3 right and 3 down.
    void PopupAtCursor();
    // Modal: brings the owner window forward and shows the menu with its top-right corner 5 pixels left of
    // and 5 pixels above the cursor.
    void PopupForTray();

    // For tests: while set, a popup does not show; it calls hook, which returns the path of the item to
    // choose ("" dismisses the menu). Clear it with an empty function.
    using PopupHook = std::function<QString(const PopupMenu& menu)>;
    static void SetPopupHookForTesting(PopupHook hook);

    QMenu* Menu() const { return m_menu; }

  private:
    struct Item
    {
        QString text;
        QAction* action = nullptr;
        std::function<void()> handler;
        PopupMenu* submenu = nullptr;
    };

    PopupMenu(const QString& title, QWidget* owner, QMenu* menu, PopupMenu* root);
    void Popup(const QPoint& topLeft);
    void OnActionTriggered(const QAction* action);
    const Item* FindAction(const QAction* action) const;
    void CollectPaths(const QString& prefix, QStringList* paths) const;

    QString m_title;
    QWidget* m_owner;
    QPointer<QMenu> m_menu; // a child of the owner, which may delete it first
    bool m_ownsMenu;
    PopupMenu* m_root;         // the top-level menu this one belongs to (itself for a top-level menu)
    bool m_inOwnPopup = false; // top-level menu: its popup is open; the popup runs the chosen handler
    std::vector<Item> m_items;
};

} // namespace kit
