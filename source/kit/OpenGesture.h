// The one change gesture a window holds open at a time: the knobs of a window
// share one, so that an edit that starts first ends any gesture another left open,
// and keys can tell that a mouse button holds a knob's gesture.
#pragma once

#include <juce_core/juce_core.h>

namespace vantelkit
{
/*  A host must never see a gesture begin inside another. A run of arrow keys
    stays open a while after its last key and a drag until the button goes up, so
    whatever starts an edit asks this to end the open gesture first. */
class OpenGesture
{
public:
    /** What can hold a gesture open: a knob's drag or its run of keys. */
    class Holder
    {
    public:
        virtual ~Holder() = default;

        /** Ends the gesture this holder has open, if any; it then calls closed. */
        virtual void endOpenGesture() = 0;
    };

    OpenGesture() = default;

    /** Ends the open gesture, whoever holds it. Call before an edit that begins and
        ends at once (a wheel step, a typed value). */
    void end();

    /** Ends the open gesture, then records that `holder` holds one open now, by a
        mouse button or not. */
    void opened (Holder& holder, bool byMouse);

    /** Records that the gesture of `holder` has ended; for any other holder, nothing. */
    void closed (const Holder& holder) noexcept;

    bool isOpen() const noexcept          { return holder != nullptr; }
    bool isHeldByMouse() const noexcept   { return holder != nullptr && heldByMouse; }

private:
    Holder* holder = nullptr;
    bool heldByMouse = false;

    JUCE_DECLARE_NON_COPYABLE (OpenGesture)
};
} // namespace vantelkit
