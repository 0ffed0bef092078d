#include "analysis/ComplexTransform.h"

#if BRIVOLAN_USE_FFTW
#include <fftw3.h>

#include <cstring>

namespace
{
// FFTW's planner is shared by every plan in the process, JUCE's included: it is made safe while
// the library loads, before any thread can plan.
const bool plannerIsThreadSafe = []
{
    fftwf_make_planner_thread_safe();
    return true;
}();
} // namespace

struct ComplexTransform::Plans
{
    explicit Plans (int n)
        : buffer (fftwf_alloc_complex ((size_t) n)), result (fftwf_alloc_complex ((size_t) n))
    {
        jassert (plannerIsThreadSafe);
        // Out of place: FFTW's in-place plans for these sizes copy the data through a buffer of their own.
        forward = fftwf_plan_dft_1d (n, buffer, result, FFTW_FORWARD, FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_1d (n, buffer, result, FFTW_BACKWARD, FFTW_ESTIMATE);
    }

    ~Plans()
    {
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
        fftwf_free (buffer);
        fftwf_free (result);
    }

    fftwf_complex* buffer;
    fftwf_complex* result;
    fftwf_plan forward, inverse;
};

ComplexTransform::ComplexTransform (int order)
    : size (1 << order), plans (std::make_unique<Plans> (size))
{
}

ComplexTransform::~ComplexTransform() = default;

void ComplexTransform::perform (const std::complex<float>* input, std::complex<float>* output, bool inverse) noexcept
{
    // Through the plans' own aligned buffer, so FFTW's vector code runs whatever the callers' alignment.
    const auto bytes = (size_t) size * sizeof (std::complex<float>);
    std::memcpy (plans->buffer, input, bytes);
    fftwf_execute (inverse ? plans->inverse : plans->forward);

    if (inverse)
        juce::FloatVectorOperations::multiply ((float*) plans->result, 1.0f / (float) size, 2 * size);

    std::memcpy ((void*) output, plans->result, bytes);
}

std::complex<float>* ComplexTransform::input() noexcept
{
    return reinterpret_cast<std::complex<float>*> (plans->buffer);
}

const std::complex<float>* ComplexTransform::performOnInput (bool inverse) noexcept
{
    fftwf_execute (inverse ? plans->inverse : plans->forward);

    if (inverse)
        juce::FloatVectorOperations::multiply ((float*) plans->result, 1.0f / (float) size, 2 * size);

    return reinterpret_cast<const std::complex<float>*> (plans->result);
}

#else

struct ComplexTransform::Plans
{
    explicit Plans (int order)
        : fft (order), buffer ((size_t) 1 << order), result ((size_t) 1 << order) {}
    juce::dsp::FFT fft;
    std::vector<std::complex<float>> buffer, result;
};

ComplexTransform::ComplexTransform (int order)
    : size (1 << order), plans (std::make_unique<Plans> (order))
{
}

ComplexTransform::~ComplexTransform() = default;

void ComplexTransform::perform (const std::complex<float>* input, std::complex<float>* output, bool inverse) noexcept
{
    plans->fft.perform (input, output, inverse);
}

std::complex<float>* ComplexTransform::input() noexcept
{
    return plans->buffer.data();
}

const std::complex<float>* ComplexTransform::performOnInput (bool inverse) noexcept
{
    plans->fft.perform (plans->buffer.data(), plans->result.data(), inverse);
    return plans->result.data();
}

#endif
