#include "kit/KitPalette.h"

namespace vantelkit
{
const KitPalette& kitPalette()
{
    static const KitPalette instance; // initialised once, thread-safe
    return instance;
}
} // namespace vantelkit
