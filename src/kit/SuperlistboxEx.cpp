/*
 * Implements the report list on QTableWidget, turning 1-based rows and columns into Qt's 0-based
 * indices at each entry point. A vector parallel to the columns holds each column's cell alignment
 * code for cells created later. An atomic copy of the row count is refreshed after each change the
 * class makes, so other threads can read it. Every cell is painted through OneLineDelegate, which
 * flattens line breaks and caps the text laid out.
 */
#include "kit/SuperlistboxEx.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace kit {

namespace {

// Any code other than 1 or 2, negatives included, means left.
Qt::Alignment AlignmentFlags(int alignment)
{
    switch (alignment) {
    case 1:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Centre is checked before right, so every code AlignmentFlags makes comes back unchanged.
int AlignmentCode(Qt::Alignment flags)
{
    if (flags & Qt::AlignHCenter)
        return 1;
    if (flags & Qt::AlignRight)
        return 2;
    return 0;
}

// Cells keep their text exactly (CR LF included); a row is one line high, so line breaks show as spaces, and
// only the beginning of a long text is laid out: a cell of megabytes would otherwise cost seconds per paint.
class OneLineDelegate : public QStyledItemDelegate
{
  public:
    static constexpr qsizetype kShownCharacters = 1000;

    using QStyledItemDelegate::QStyledItemDelegate;
    // Example: for 1500 characters whose index 999 is the high half of a surrogate pair, the text
    // is cut to 999 so the pair is not split; otherwise it is cut to 1000.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Qt's own display text has already turned LF into U+2028, which the drawing takes as a second line
        // and elides: start from the cell's own text.
        QString text = value.typeId() == QMetaType::QString ? value.toString()
                                                            : QStyledItemDelegate::displayText(value, locale);
        // A cell shows a line's worth: laying out megabytes of text would stall the window.
        if (text.size() > kShownCharacters)
            text.truncate(text.at(kShownCharacters - 1).isHighSurrogate() ? kShownCharacters - 1
                                                                          : kShownCharacters);
        // CR LF is replaced first so the pair becomes one space, not two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        for (const QChar lineBreak :
             {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
            text.replace(lineBreak, QLatin1Char(' '));
        return text;
    }
};

} // namespace

SuperlistboxEx::SuperlistboxEx(QWidget* parent) : QTableWidget(parent)
{
    // The delegate is parented to the list, which deletes it.
    setItemDelegate(new OneLineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    // Fixed section mode, with minimum and default both kRowHeight, keeps every row 20 pixels and
    // stops the user resizing rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setHighlightSections(false);
    setStyleSheet(
        QStringLiteral("QTableWidget { background: rgba(255, 255, 255, 215); gridline-color: #c8d6ea; }"
                       "QTableWidget::item:selected { background: #3d7bd0; color: white; }"));
}

int SuperlistboxEx::InsertColumn(int position, int width, const QString& title, int headerAlignment,
                                 int cellAlignment)
{
    // Example: with 3 columns, position 2 gives index 1 and returns 2; position 0 or 7 gives index
    // 3 and returns 4.
    const int index = ValidColumn(position) ? position - 1 : columnCount();
    insertColumn(index);
    auto* header = new QTableWidgetItem(title);
    header->setTextAlignment(AlignmentFlags(headerAlignment));
    setHorizontalHeaderItem(index, header);
    setColumnWidth(index, width);
    // Passing the code through both helpers stores the normalized value, so an unknown alignment
    // such as 9 is stored as 0.
    const int code = AlignmentCode(AlignmentFlags(cellAlignment));
    // m_cellAlignments stays at one entry per column, in column order, for CellAlignment and
    // SetCellText to index.
    m_cellAlignments.insert(m_cellAlignments.begin() + index, code);
    // Cells that already exist in the new column take its alignment when they get text.
    return index + 1;
}

int SuperlistboxEx::HeaderAlignment(int column) const
{
    // A column can exist without a header item; that also gives -1.
    if (!ValidColumn(column) || !horizontalHeaderItem(column - 1))
        return -1;
    return AlignmentCode(Qt::Alignment(horizontalHeaderItem(column - 1)->textAlignment()));
}

int SuperlistboxEx::CellAlignment(int column) const
{
    return ValidColumn(column) ? m_cellAlignments[static_cast<size_t>(column - 1)] : -1;
}

int SuperlistboxEx::AppendRow()
{
    insertRow(rowCount());
    // Every change to the row count is followed by SyncRowCount so RowCount, read from other
    // threads, stays in step.
    SyncRowCount();
    return rowCount();
}

bool SuperlistboxEx::DeleteRow(int row)
{
    if (!ValidRow(row))
        return false;
    removeRow(row - 1);
    SyncRowCount();
    return true;
}

void SuperlistboxEx::DeleteAllRows()
{
    // The selection is cleared before the rows are removed.
    clearSelection();
    setRowCount(0);
    SyncRowCount();
}

bool SuperlistboxEx::SetCellText(int row, int column, const QString& text)
{
    if (!ValidRow(row) || !ValidColumn(column))
        return false;
    QTableWidgetItem* cell = item(row - 1, column - 1);
    // Cells are created lazily: a new one takes its column's stored alignment, while an existing
    // one keeps the alignment it was given.
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(AlignmentFlags(m_cellAlignments[static_cast<size_t>(column - 1)]));
        setItem(row - 1, column - 1, cell);
    }
    cell->setText(text);
    return true;
}

QString SuperlistboxEx::CellText(int row, int column) const
{
    if (!ValidRow(row) || !ValidColumn(column))
        return {};
    const QTableWidgetItem* cell = item(row - 1, column - 1);
    return cell ? cell->text() : QString();
}

bool SuperlistboxEx::SelectRow(int row, bool selected, bool single)
{
    if (!ValidRow(row))
        return false;
    if (single)
        clearSelection();
    const QModelIndex index = model()->index(row - 1, 0);
    const auto flags =
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    // setCurrentIndex with the Rows flag applies Select or Deselect to the whole row of the first
    // column's index and makes that index current.
    selectionModel()->setCurrentIndex(index, flags);
    return true;
}

int SuperlistboxEx::CurrentRow() const
{
    // currentRow() is -1 when no row is current, which becomes 0.
    return currentRow() + 1;
}

bool SuperlistboxEx::IsRowSelected(int row) const
{
    return ValidRow(row) && selectionModel()->isRowSelected(row - 1, QModelIndex());
}

void SuperlistboxEx::EnsureRowVisible(int row)
{
    if (ValidRow(row))
        scrollTo(model()->index(row - 1, 0), QAbstractItemView::EnsureVisible);
}

void SuperlistboxEx::Refresh(int row)
{
    if (row == 0) {
        // Row 0 repaints the header's viewport as well as the cells.
        viewport()->update();
        horizontalHeader()->viewport()->update();
    } else if (ValidRow(row)) {
        viewport()->update(RowRect(row));
    }
}

QRect SuperlistboxEx::RowRect(int row) const
{
    if (!ValidRow(row))
        return {};
    // rowViewportPosition is in viewport coordinates, so a row scrolled out of view gets a
    // rectangle outside the viewport.
    return QRect(0, rowViewportPosition(row - 1), viewport()->width(), rowHeight(row - 1));
}

void SuperlistboxEx::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first for every button; only a right release goes further.
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // rowAt gives -1 below the last row, so a release over empty space raises nothing.
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0)
        emit rowRightClicked(row + 1);
}

} // namespace kit
