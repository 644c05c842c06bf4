// The pictures of the library grids' shared image list, drawn by the program
// itself: product types, sync states, printers and the two check boxes, in
// the order of the indexes in library/grid_row.h.
#pragma once

#include "library/grid_row.h"

#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include <memory>

namespace library {

inline constexpr int kGridImageWidth = 22;
inline constexpr int kGridImageHeight = 23;
// Product-type pictures 0 to 6, sync pictures 7 to 10, the check boxes
// (kImageUnchecked, kImageChecked), then the two printers no row shows.
inline constexpr int kGridImagePrinter = kImageChecked + 1;
inline constexpr int kGridImagePrinterGrey = kImageChecked + 2;
inline constexpr int kGridImageCount = kImageChecked + 3;

std::shared_ptr<wxImageList> MakeGridImageList();
// One picture of the list by its index (a blank one outside the list).
wxBitmap MakeGridImage(int index);

} // namespace library
