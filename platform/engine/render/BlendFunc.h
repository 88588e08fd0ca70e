#pragma once

namespace engine {

// How a drawn picture combines with what is under it.
enum class BlendFunc {
    AlphaBlend,  // straight alpha over (the default)
    Additive,    // colour × alpha added: glows
    Opaque,      // replaces what is under it
};

}  // namespace engine
