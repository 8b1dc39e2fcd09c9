// The audio path allocates nothing: the whole engine and the processor's block
// run with counting allocation functions armed, across every rate, block size,
// channel count and parameter change the engine smooths.
#include "engine/ReverbEngine.h"
#include "processor/MFRVProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

//==============================================================================
// Counting replacements of the global allocation functions for this test binary.
namespace
{
// Counts the request before handing it to malloc. A zero-byte request becomes one byte because
// malloc (0) may return null, which the throwing operators below would take for a failure.
void* countedAllocate (std::size_t size) noexcept
{
    testsupport::AllocationCounter::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

// Aligned counterpart built on posix_memalign, whose memory free accepts like malloc's. It reports
// failure through its return code, so p is passed on only when that code is 0.
void* countedAllocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    testsupport::AllocationCounter::noteAllocation();
    // posix_memalign rejects alignments smaller than a pointer. With 8-byte pointers an alignment
    // of 4 is raised to 8, while 64 stays 64.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    void* p = nullptr;
    return posix_memalign (&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}
} // namespace

// The throwing forms must not return null, so a null from the helper becomes std::bad_alloc here
// and in the three operators that follow.
void* operator new (std::size_t size)
{
    if (auto* p = countedAllocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = countedAllocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = countedAllocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = countedAllocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

// The nothrow forms hand a null straight to the caller; they are noexcept, so throwing here would
// end the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate (size); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAllocateAligned (size, a); }

// Every variant above hands out malloc'ed memory, so every delete frees it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
// The size and alignment arguments go unused here and below, since free finds the block from the
// pointer alone.
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
#pragma GCC diagnostic pop

#if ! defined (HALVORN_SANITIZED) && defined (__GLIBC__)
// JUCE's containers and audio buffers allocate with malloc, not operator new, so
// the C allocation functions are counted too (forwarding to glibc's own). The
// sanitizer builds keep their own malloc.
extern "C"
{
// glibc's own entry points. The replacements below have to call these names, because calling
// malloc from inside malloc would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

// Where this replacement is built in, countedAllocate reaches it through std::malloc, so one plain
// operator new is noted twice: once there and once here. The tests therefore compare with zero or
// with a lower bound, not with an exact count.
void* malloc (std::size_t size)
{
    testsupport::AllocationCounter::noteAllocation();
    return __libc_malloc (size);
}

// Passing count and size on separately leaves the zero filling and the check for an overflowing
// product to glibc.
void* calloc (std::size_t count, std::size_t size)
{
    testsupport::AllocationCounter::noteAllocation();
    return __libc_calloc (count, size);
}

// Counted on each call, even if the block shrinks or grows in place, because the audio path should
// not enter the allocator at all.
void* realloc (void* p, std::size_t size)
{
    testsupport::AllocationCounter::noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    testsupport::AllocationCounter::noteAllocation();
    return __libc_memalign (alignment, size);
}
}
#endif

//==============================================================================
namespace
{
#if HALVORN_SANITIZED
// The sanitizer build runs a smaller grid: one rate and two block sizes make 2 combinations,
// against 3 x 3 = 9 in the ordinary build.
constexpr double rates[] { 48000.0 };
constexpr int blockSizes[] { 64, 2048 };
#else
constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] { 64, 512, 2048 };
#endif

/** One parameter record per step; each step changes something the engine smooths
    or switches, and the later steps go back so every change runs both ways. */
std::vector<EngineParameters> parameterScript()
{
    std::vector<EngineParameters> script;
    EngineParameters p;
    // Applies the change to the one running record and stores a copy, so changes add up. After the
    // third step, for example, size is 0 and decay 0.9, and both stay so until a later step sets
    // them again.
    const auto add = [&] (auto&& change) { change (p); script.push_back (p); };

    // The empty change puts the untouched defaults first, which gives the later steps a known
    // starting point.
    add ([] (EngineParameters&) {});
    add ([] (EngineParameters& q) { q.size = 1.0f; });
    add ([] (EngineParameters& q) { q.size = 0.0f; q.decay = 0.9f; });
    add ([] (EngineParameters& q) { q.drift = 1.0f; q.tone = 0.0f; });
    add ([] (EngineParameters& q) { q.shimmer = 1.0f; });
    add ([] (EngineParameters& q) { q.mix = 1.0f; q.duck = 0.0f; });
    add ([] (EngineParameters& q) { q.duck = 1.0f; q.inputGainDb = 24.0f; });
    // Freeze switches on while shimmer, mix and duck are still at 1 and the input gain at 24 dB
    // from the steps before, so it is entered from a heavily loaded state.
    add ([] (EngineParameters& q) { q.freeze = true; });
    add ([] (EngineParameters& q) { q.freeze = false; q.decay = 1.0f; });
    add ([] (EngineParameters& q) { q.decay = 0.4f; q.sync = false; });
    add ([] (EngineParameters& q) { q.sync = true; q.bpm = 20.0; });
    add ([] (EngineParameters& q) { q.bpm = 999.0; q.outputGainDb = -24.0f; });
    add ([] (EngineParameters& q) { q.bypass = true; });
    add ([] (EngineParameters& q) { q.bypass = false; q.size = 0.5f; q.shimmer = 0.3f; q.mix = 0.35f; });
    add ([] (EngineParameters& q) { q.duck = 0.0f; q.inputGainDb = 0.0f; q.outputGainDb = 0.0f; });
    return script;
}

// Overwrites the whole buffer with samples from -0.5 up to 0.5. The blocks are processed in place,
// so without a refill the next run would be fed the previous output.
void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}

// Reports a playing transport at whatever bpm holds when it is asked, so a test changes the tempo
// between blocks by writing the field.
class TempoPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }

    double bpm = 120.0;
};

// Takes the value in the parameter's own units, such as -24 for "output", and converts it to the 0
// to 1 scale that setValueNotifyingHost expects. The id must name an existing parameter, since the
// pointer is used unchecked.
void setParam (MFRVProcessor& p, const char* id, float value)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

// Guards the tests below: they expect a count of zero, which a counter that never counts would
// also give.
TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    testsupport::ScopedAllocationCount count;
    // Calls the allocation function directly, because a compiler may leave out a new expression
    // whose result goes unused.
    auto* p = static_cast<int*> (::operator new (sizeof (int)));
    ::operator delete (p);
    EXPECT_GE (count.allocations(), 1);

#if ! defined (HALVORN_SANITIZED) && defined (__GLIBC__)
    // The operator new above has already raised the count, so the malloc check needs its own
    // starting value.
    const auto before = count.allocations();
    juce::HeapBlock<float> block (1024);   // JUCE allocates through malloc
    EXPECT_GT (count.allocations(), before);
#endif
}

TEST (RealtimeSafety, EngineProcessAllocatesNothing)
{
    const auto script = parameterScript();
    // A fixed seed feeds the same noise on every run, so a failing step can be repeated.
    std::mt19937 rng (7);

    for (const auto rate : rates)
        for (const auto block : blockSizes)
            for (const auto channels : { 2, 1 })
            {
                // Each combination gets a fresh engine. Construction and prepare may allocate,
                // since no counter is alive yet.
                ReverbEngine engine;
                engine.prepare (rate, block, channels);

                // Host blocks of the prepared size, shorter ones, longer ones (chunked) and,
                // on a stereo engine, a mono buffer in between (the mono path).
                std::vector<juce::AudioBuffer<float>> buffers;
                buffers.emplace_back (channels, block);
                // A prepared block of 64 gives 21 samples here; jmax keeps the buffer at one
                // sample or more.
                buffers.emplace_back (channels, juce::jmax (1, block / 3));
                // For a block of 64 this is 135 samples, or 64 + 64 + 7, so a long buffer does not
                // split evenly into prepared blocks.
                buffers.emplace_back (channels, 2 * block + 7);
                if (channels == 2)
                    buffers.emplace_back (1, block);

                // All buffers of a step share one parameter record: the first meets the change,
                // and the others carry on from the state it leaves.
                for (size_t step = 0; step < script.size(); ++step)
                    for (auto& buffer : buffers)
                    {
                        fillNoise (buffer, rng);
                        // Created after the noise is written, so the count covers process alone.
                        // The failure text is put together only once the count has been read.
                        testsupport::ScopedAllocationCount count;
                        engine.process (buffer, script[step]);
                        ASSERT_EQ (count.allocations(), 0) << rate << " Hz, block " << block << ", "
                                                           << channels << " ch, step " << step;
                    }

                // Release and the next block, as a host does between plays.
                engine.reset();
                // The reset above lies outside this count, but the second one lies inside it, so
                // reset is held to the same rule as process.
                testsupport::ScopedAllocationCount count;
                engine.process (buffers[0], script.back());
                engine.reset();
                ASSERT_EQ (count.allocations(), 0);
            }
}

TEST (RealtimeSafety, ProcessorBlockAllocatesNothing)
{
    // One parameter move and the tempo that goes with it. Moves add up within a processor: "size"
    // stays at 0 from the second entry on.
    struct Change { const char* id; float value; double bpm; };
    const Change changes[] {
        { "size", 1.0f, 120.0 }, { "size", 0.0f, 90.0 }, { "decay", 1.0f, 90.0 }, { "decay", 0.4f, 300.0 },
        { "drift", 1.0f, 300.0 }, { "shimmer", 1.0f, 300.0 }, { "tone", 0.0f, 60.0 }, { "mix", 1.0f, 60.0 },
        { "duck", 0.0f, 60.0 }, { "duck", 0.8f, 140.0 }, { "freeze", 1.0f, 140.0 }, { "freeze", 0.0f, 140.0 },
        { "sync", 0.0f, 140.0 }, { "sync", 1.0f, 70.0 }, { "input", 24.0f, 70.0 }, { "output", -24.0f, 70.0 },
        { "bypass", 1.0f, 70.0 }, { "bypass", 0.0f, 120.0 },
    };

    std::mt19937 rng (11);

    for (const auto mono : { false, true })
        for (const auto rate : rates)
            for (const auto block : blockSizes)
            {
                // A new processor for each combination, so no parameter value carries over from
                // the one before.
                MFRVProcessor processor;
                TempoPlayHead head;
                processor.setPlayHead (&head);

                if (mono)
                {
                    // The layout has to be chosen before prepareToPlay, and the channel count is
                    // read back only after both.
                    juce::AudioProcessor::BusesLayout layout;
                    layout.inputBuses.add (juce::AudioChannelSet::mono());
                    layout.outputBuses.add (juce::AudioChannelSet::mono());
                    ASSERT_TRUE (processor.setBusesLayout (layout));
                }

                processor.prepareToPlay (rate, block);
                const auto channels = processor.getTotalNumOutputChannels();
                juce::AudioBuffer<float> buffer (channels, block);

                juce::MidiBuffer midi;
                // The events are added ahead of any counting because filling a MidiBuffer can
                // allocate. One falls on the first sample and one in mid-block, at sample 32 of
                // 64.
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 64), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), block / 2);

                for (const auto& change : changes)
                {
                    // Parameter and tempo are set before the counter exists, so whatever the host
                    // notification allocates is not charged to the block.
                    setParam (processor, change.id, change.value);
                    head.bpm = change.bpm;

                    // The first pass meets the change and the second runs on with the same
                    // settings, which makes 18 x 2 = 36 counted blocks per combination.
                    for (int repeat = 0; repeat < 2; ++repeat)
                    {
                        fillNoise (buffer, rng);
                        testsupport::ScopedAllocationCount count;
                        processor.processBlock (buffer, midi);
                        ASSERT_EQ (count.allocations(), 0) << rate << " Hz, block " << block << ", "
                                                           << channels << " ch, " << change.id;
                    }
                }

                processor.releaseResources();
                // The play head is declared after the processor and so is destroyed first;
                // detaching it keeps the processor from holding a dangling pointer.
                processor.setPlayHead (nullptr);
            }
}
