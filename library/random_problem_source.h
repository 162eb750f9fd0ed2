// The source of random problems: the draws behind random_draw, which
// shuffle a new problem's digits, come from the generator or, in tests,
// from a scripted source, so that a shuffle can be followed draw by draw.
#pragma once

namespace kel {

using DrawSource = int (*)(int lo, int hi);

// nullptr puts the generator back (reset_library() does that too).
void set_draw_source(DrawSource source);

}  // namespace kel
