// The pages of check boxes in the audio settings: each page a grid of three columns filled top to
// bottom.
#pragma once

#include <QGridLayout>
#include <QWidget>

#include <algorithm>

inline QGridLayout* newCheckBoxPageGrid(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 1);
    grid->setColumnStretch(4, 1);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(13);
    return grid;
}

// Places boxes boxesPerPage * page up to n of the n on page `page`: at most rowsPerColumn a
// column, fewer and even on a short last page. add(index, row, column) makes and places one box
// and answers false for one it leaves out, which takes no place.
template <typename Add>
void fillCheckBoxPage(QGridLayout* grid, int n, int page, int boxesPerPage, int rowsPerColumn, Add&& add)
{
    const int rows = std::min((n - boxesPerPage * page + 2) / 3, rowsPerColumn);
    int row = 0, column = 0, used = 0;
    for (int i = boxesPerPage * page; i < n && column < 3; ++i) {
        if (!add(i, row, column))
            continue;
        used = std::max(used, row + 1);
        if (++row >= rows) {
            row = 0;
            ++column;
        }
    }
    grid->setRowStretch(used + 1, 1);
}
