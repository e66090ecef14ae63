#pragma once

#include "kit/WindowRegistry.h"
#include "runtime/Types.h"

namespace kit {

class ComboboxEx;
class SuperlistboxEx;

// The list and combo commands the program calls, under the names it calls them by. Rows, columns and
// items count from 1; a null control, or a row or column out of range, changes nothing and gives the
// empty result. Texts are CP936. The list commands may be called from any thread: reads wait for the GUI
// thread, writes are carried over to it and return at once.

// Inserts a column before position (0 or anything outside 1..count appends). Alignments: 0 left,
// 1 centre, 2 right. Returns the new column's number, 0 when list is null.
int exui_charulie_SuperlistboxEx(SuperlistboxEx* list, int position, int width, const runtime::Text& title,
                                 int headerAlignment = 0, int cellAlignment = 0);

// Appends an empty row; returns its number, which is the new row count.
int exui_jiaruxiangmu_SuperlistboxEx(SuperlistboxEx* list);

// Sets the text of one cell; false when the cell does not exist. noRedraw only delays the repaint.
bool exui_zhiwenben_SuperlistboxEx(SuperlistboxEx* list, int row, int column, const runtime::Text& text,
                                   bool noRedraw = false);

// The text of one cell.
runtime::Text exui_quwenben_SuperlistboxEx(SuperlistboxEx* list, int row, int column);

// The row count.
int exui_quzongxiangmushu_SuperlistboxEx(SuperlistboxEx* list);

// Deletes one row; the rows below move up.
bool exui_shanchuxiangmu_SuperlistboxEx(SuperlistboxEx* list, int row);

// Deletes every row; the columns stay.
void exui_shanchuquanbu_SuperlistboxEx(SuperlistboxEx* list);

// Selects (or deselects) a row and makes it current; single clears other selections first.
bool exui_zhixuanzhong_SuperlistboxEx(SuperlistboxEx* list, int row, bool selected = true, bool single = true,
                                      bool noRedraw = false);

// Scrolls the list so that the row is visible.
void exui_baozhengxianshi_SuperlistboxEx(SuperlistboxEx* list, int row);

// Repaints one row, or the whole list for row 0.
void exui_shuaxin_SuperlistboxEx(SuperlistboxEx* list, int row = 0);

// Adds an item with a value before position (0 or outside 1..count appends); returns its number.
int exui_jiaruxiangmu_ComboboxEx(ComboboxEx* combo, const runtime::Text& text, int value, int position = 0);

// The value of an item, 0 for a number that names no item.
int exui_qushuzhi_ComboboxEx(ComboboxEx* combo, int item);

// Releases the kit's components and graphics of a window (GUI thread). Harmless when repeated, and for a
// handle that names no window.
void exui_xiaohuiexzujian_kuozhanjiekou(WindowHandle window);

} // namespace kit
