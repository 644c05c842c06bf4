// A PNG writer for rendered pages that favours speed: the smallest lossless
// colour type the image allows (grey, RGB or RGBA), one simple filter for
// every row and zlib's fastest setting. A page is mostly paper, so this
// costs little in size and a great deal less time than a size-hunting writer.
#pragma once

#include <cairo.h>

#include <string>

namespace mtdtool {

// Writes a Cairo image surface (ARGB32 or RGB24) to `path`. False with
// `error` set when the surface is no image or the file cannot be written.
bool WritePagePng(cairo_surface_t* image, const std::string& path, std::string& error);

} // namespace mtdtool
