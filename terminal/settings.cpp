#include "terminal/settings.h"

namespace kel {

Settings settings;

}  // namespace kel
