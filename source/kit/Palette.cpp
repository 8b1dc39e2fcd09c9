#include "kit/Palette.h"

namespace vantel
{
const Palette& palette()
{
    static const Palette instance; // initialised once, thread-safe
    return instance;
}
} // namespace vantel
