#pragma once

#include <optional>
#include <string>

#include "render/canvas.h"

// The canvas as PNG bytes (through libpng), RGB; or RGBA with the pixels of colour
// `transparent` fully transparent. Empty on failure.
std::string EncodePng(const Canvas& canvas, std::optional<Pixel> transparent = std::nullopt);
