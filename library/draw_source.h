// Tests: the draws behind random_draw come from a scripted source instead
// of the generator, so a shuffle can be followed draw by draw.
#pragma once

namespace kel {

using DrawSource = int (*)(int lo, int hi);

// nullptr puts the generator back (reset_library() does that too).
void set_draw_source(DrawSource source);

}  // namespace kel
