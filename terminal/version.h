// The project's version, as the build gives it: "kel " KEL_VERSION.
#pragma once

#ifndef KEL_VERSION
#error "KEL_VERSION (the project's version) is set by the build"
#endif
