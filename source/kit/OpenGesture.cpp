#include "OpenGesture.h"

namespace vantelkit
{
void OpenGesture::end()
{
    // The holder calls closed as its gesture ends; one that does not is forgotten.
    if (auto* open = holder)
        open->endOpenGesture();

    holder = nullptr;
    heldByMouse = false;
}

void OpenGesture::opened (Holder& newHolder, bool byMouse)
{
    end();
    holder = &newHolder;
    heldByMouse = byMouse;
}

void OpenGesture::closed (const Holder& closing) noexcept
{
    if (holder != &closing)
        return;

    holder = nullptr;
    heldByMouse = false;
}
} // namespace vantelkit
