/*
 * Maps QComboBox's zero-based indexes to the kit's item numbers, which count from 1 with 0 meaning
 * no item. The box keeps no current item until the user or SetCurrentItem chooses one, and the
 * user-only activated signal is passed on as selectionChanged.
 */
#include "kit/ComboboxEx.h"

#include "kit/Fonts.h"
#include "kit/QtText.h"

namespace kit {

ComboboxEx::ComboboxEx(QWidget* parent) : QComboBox(parent)
{
    setFont(ControlFont());
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, [this] { emit selectionChanged(); });
}

int ComboboxEx::AddItem(const runtime::Text& text, int value, int position)
{
    const int before = currentIndex();
    // Example: with 3 items, position 2 inserts at index 1 and returns 2, while position 0 or 5
    // appends at index 3 and returns 4.
    const int index = (position >= 1 && position <= count()) ? position - 1 : count();
    insertItem(index, ToQString(text), value);
    // QComboBox chooses the first item added to an empty box; the kit leaves the choice to the user.
    if (before < 0)
        setCurrentIndex(-1);
    return index + 1;
}

runtime::Text ComboboxEx::ItemText(int item) const
{
    if (item < 1 || item > count())
        return {};
    return FromQString(itemText(item - 1));
}

int ComboboxEx::ItemValue(int item) const
{
    if (item < 1 || item > count())
        return 0;
    return itemData(item - 1).toInt();
}

void ComboboxEx::SetCurrentItem(int item)
{
    // Any number outside 1..count clears the choice, so CurrentItem then reads 0.
    setCurrentIndex(item >= 1 && item <= count() ? item - 1 : -1);
}

void ComboboxEx::SetTag(const runtime::Text& tag)
{
    m_tag = tag;
}

runtime::Text ComboboxEx::Tag() const
{
    return m_tag;
}

} // namespace kit
