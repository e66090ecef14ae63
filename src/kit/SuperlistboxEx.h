#pragma once

#include <QTableWidget>

#include <atomic>
#include <vector>

namespace kit {

// Skinned report list: columns with a width and header/cell alignments (0 left, 1 centre, 2 right, each
// vertically centred), rows of text cells, single row selection. Rows and columns count from 1; a row or
// column out of range is ignored by every operation. Row height 20, header height 25.
// rowRightClicked(row) is raised when the right button is released over a row (not over empty space).
// The row count can be read from any thread; the list commands (ListCommands.h) carry calls from other
// threads over to the GUI thread.
class SuperlistboxEx : public QTableWidget
{
    Q_OBJECT

  public:
    static constexpr int kRowHeight = 20;
    static constexpr int kHeaderHeight = 25;

    explicit SuperlistboxEx(QWidget* parent = nullptr);

    // Inserts before column position (1..count); any other position appends. Returns the new column number.
    int InsertColumn(int position, int width, const QString& title, int headerAlignment, int cellAlignment);
    int ColumnCount() const { return columnCount(); }
    int HeaderAlignment(int column) const; // 0/1/2; -1 when out of range
    int CellAlignment(int column) const;

    int RowCount() const { return m_rowCount.load(); }
    int AppendRow(); // returns the new row count
    bool DeleteRow(int row);
    void DeleteAllRows(); // the columns stay

    bool SetCellText(int row, int column, const QString& text);
    QString CellText(int row, int column) const; // "" out of range

    // Selects (or deselects) a row; single clears every other selection first. The row becomes current.
    bool SelectRow(int row, bool selected, bool single);
    int CurrentRow() const; // the row selected last, 0 for none
    bool IsRowSelected(int row) const;

    void EnsureRowVisible(int row);
    // Repaints one row, or the whole list for row 0.
    void Refresh(int row = 0);

    // Where a row is drawn, in viewport coordinates (for tests).
    QRect RowRect(int row) const;

  signals:
    void rowRightClicked(int row);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool ValidRow(int row) const { return row >= 1 && row <= rowCount(); }
    bool ValidColumn(int column) const { return column >= 1 && column <= columnCount(); }
    void SyncRowCount() { m_rowCount.store(rowCount()); }

    std::vector<int> m_cellAlignments;
    std::atomic<int> m_rowCount{0};
};

} // namespace kit
