// The content of one row of a library grid, kept by the manager model and
// shown by the grid window: item data, cell texts and cell images by column.
#pragma once

#include <string>
#include <vector>

namespace library {

inline constexpr int kNoImage = -1;

struct GridRow {
    int itemData = -1;
    std::vector<std::string> cells; // by grid column
    std::vector<int> images;        // by grid column, kNoImage for none

    explicit GridRow(int columns = 0) : cells(static_cast<std::size_t>(columns)), images(static_cast<std::size_t>(columns), kNoImage) {}

    std::string Text(int column) const
    {
        return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : std::string();
    }
    int Image(int column) const
    {
        return column >= 0 && column < static_cast<int>(images.size()) ? images[static_cast<std::size_t>(column)] : kNoImage;
    }
};

// The grid's sort: a column and a direction, or none.
struct GridSort {
    int column = -1;
    bool ascending = true;
};

// Indexes of the shared image list of the library grids.
inline constexpr int kImageSynced = 7;      // green tick
inline constexpr int kImageFailed = 8;      // red cross
inline constexpr int kImageUpdate = 9;      // blue down arrow
inline constexpr int kImageNotSynced = 10;  // grey tick
inline constexpr int kImageUnchecked = 11;  // the clear check box; the ticked one follows
inline constexpr int kImageChecked = kImageUnchecked + 1;

} // namespace library
