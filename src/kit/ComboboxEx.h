#pragma once

#include "runtime/Types.h"

#include <QComboBox>

namespace kit {

// Skinned drop-down list of items, each with an integer value. Items count from 1; 0 means no item.
// No item is chosen until the user (or SetCurrentItem) chooses one. selectionChanged() is the kind's
// first own event: raised after the user chose an item.
class ComboboxEx : public QComboBox
{
    Q_OBJECT

  public:
    explicit ComboboxEx(QWidget* parent = nullptr);

    // Inserts before item position (1..count); any other position appends. Returns the item's number.
    int AddItem(const runtime::Text& text, int value, int position = 0);

    int ItemCount() const { return count(); }
    runtime::Text ItemText(int item) const; // "" when item names no item
    int ItemValue(int item) const;          // 0 when item names no item

    int CurrentItem() const { return currentIndex() + 1; }
    void SetCurrentItem(int item); // 0 or out of range: no item chosen

    // A tag is the program's own data kept with the control; it is never drawn.
    void SetTag(const runtime::Text& tag);
    runtime::Text Tag() const;

  signals:
    void selectionChanged();

  private:
    runtime::Text m_tag;
};

} // namespace kit
