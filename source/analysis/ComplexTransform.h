#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>

/**
    Forward and inverse complex transforms of 2^order points, scaled as juce::dsp::FFT scales
    them (the inverse by 1 / size).

    Built with FFTW it runs FFTW's own plans on buffers aligned for its vector code, which
    juce::dsp::FFT (planned for unaligned data) leaves unused; otherwise it is juce::dsp::FFT.
    Plans are made at construction; perform() allocates nothing and takes no lock.
*/
class ComplexTransform
{
public:
    explicit ComplexTransform (int order);
    ~ComplexTransform();

    int getSize() const noexcept { return size; }

    /** Transforms getSize() points of `input` into `output` (they may be the same array). */
    void perform (const std::complex<float>* input, std::complex<float>* output, bool inverse) noexcept;

    /**
        The array the transform reads: a caller that writes its getSize() points here and calls
        performOnInput() spares perform()'s copies in and out. Its contents are undefined after.
    */
    std::complex<float>* input() noexcept;

    /** Transforms what input() holds; the result stays valid until the next transform. */
    const std::complex<float>* performOnInput (bool inverse) noexcept;

private:
    struct Plans;

    int size;
    std::unique_ptr<Plans> plans;

    JUCE_DECLARE_NON_COPYABLE (ComplexTransform)
};
