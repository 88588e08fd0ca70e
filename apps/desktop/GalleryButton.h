#pragma once

#include <string>

#include "engine/widgets/Button.h"

// The gallery's blue nine-slice button with a white title (font size in design units).
engine::RefPtr<engine::Button> makeGalleryButton(const std::string& title, const engine::Size& size,
                                                 float fontSize, bool bold = true);
