/*
 * Reads numbers, flags and arrays from juce::var report objects, and computes finite-only
 * extremes, quantiles and curve lookups. Every keyed reader goes through propertyOf, so a value
 * that is not an object, or a void or undefined property, counts as absent. Absent values become
 * NaN in readFloat, a caller-chosen fallback in the other number readers, and false in readBool.
 * Of the two array readers, one drops void elements and the other keeps each element's position
 * with a NaN.
 */
#include "dashboard/ReportReaders.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float readerNotANumber = std::numeric_limits<float>::quiet_NaN();

/** The property, or none when the object is not an object or the property is void. */
std::optional<juce::var> propertyOf (const juce::var& object, const juce::String& key)
{
    // getDynamicObject gives nullptr for arrays, numbers, strings and void, so every non-object
    // counts as absent.
    auto* dynamicObject = object.getDynamicObject();

    if (dynamicObject == nullptr)
        return std::nullopt;

    const auto& value = dynamicObject->getProperty (juce::Identifier (key));

    // Void and undefined count as missing so callers' fallbacks apply; any other type is returned
    // and converted by the caller.
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;

    return value;
}

float asFloat (const juce::var& value)
{
    return (float) (double) value;
}

template <typename Better>
float findFinite (const std::vector<float>& values, Better better)
{
    // The first finite value seeds the result, and later ones replace it only when `better` says
    // so. With no finite value the result is 0, which callers cannot tell from a real 0.
    auto found = false;
    auto result = 0.0f;

    for (auto value : values)
    {
        if (! std::isfinite (value))
            continue;

        if (! found || better (value, result))
            result = value;

        found = true;
    }

    return result;
}
} // namespace

float readFloat (const juce::var& object, const juce::String& key)
{
    // A missing property gives NaN, and a present but infinite one is turned into NaN too, so the
    // result is finite or NaN.
    const auto value = readFloatOrDefault (object, key, readerNotANumber);
    return std::isfinite (value) ? value : readerNotANumber;
}

float readFloatOrDefault (const juce::var& object, const juce::String& key, float fallback)
{
    const auto property = propertyOf (object, key);
    return property ? asFloat (*property) : fallback;
}

float readNumberProperty (const juce::var& object, const juce::String& key, float fallback)
{
    const auto value = readFloatOrDefault (object, key, fallback);
    // Unlike readFloatOrDefault, a NaN or infinite property is also replaced by `fallback`.
    return std::isfinite (value) ? value : fallback;
}

bool readBool (const juce::var& object, const juce::String& key)
{
    const auto property = propertyOf (object, key);
    // A missing property reads as false.
    return property && (bool) *property;
}

bool holdsKey (const juce::var& object, const juce::String& key)
{
    const auto* dynamicObject = object.getDynamicObject();
    // Unlike propertyOf, this is true even when the property is present but void.
    return dynamicObject != nullptr && dynamicObject->hasProperty (juce::Identifier (key));
}

int readArraySize (const juce::var& object, const juce::String& key)
{
    const auto property = propertyOf (object, key);

    if (! property || ! property->isArray())
        return 0;

    // A missing property or a non-array value gives 0.
    return property->getArray()->size();
}

std::vector<float> readFloatArray (const juce::var& value)
{
    std::vector<float> values;

    if (const auto* array = value.getArray())
    {
        values.reserve ((size_t) array->size());

        for (const auto& element : *array)
            if (! element.isVoid() && ! element.isUndefined())
                values.push_back (asFloat (element));
    }

    return values;
}

std::vector<float> readFloatArrayByPosition (const juce::var& value)
{
    std::vector<float> values;

    if (const auto* array = value.getArray())
    {
        values.reserve ((size_t) array->size());

        for (const auto& element : *array)
            values.push_back (element.isVoid() || element.isUndefined() ? readerNotANumber : asFloat (element));
    }

    return values;
}

float findMaxFinite (const std::vector<float>& values)
{
    return findFinite (values, [] (float a, float b)
        { return a > b; });
}

float findMinFinite (const std::vector<float>& values)
{
    return findFinite (values, [] (float a, float b)
        { return a < b; });
}

float finiteQuantile (std::vector<float> values, float q, float fallback)
{
    // Drops every non-finite value before ranking; with none left, the fallback is returned.
    values.erase (std::remove_if (values.begin(), values.end(), [] (float v)
                      { return ! std::isfinite (v); }),
        values.end());

    if (values.empty())
        return fallback;

    std::sort (values.begin(), values.end());
    const auto last = (long) values.size() - 1;
    // Nearest rank with q clamped into range. With 5 values and q = 0.5, last = 4 and the index is
    // 2 (the median); with 4 values, 1.5 rounds to 2, the upper middle.
    const auto index = juce::jlimit (0L, last, std::lround ((double) last * (double) q));
    return values[(size_t) index];
}

std::optional<float> interpolateCurveAt (const std::vector<float>& outputs, const std::vector<float>& inputs, float at)
{
    // Only the common length of the two arrays is read; fewer than two points gives nullopt.
    const auto n = juce::jmin (outputs.size(), inputs.size());

    for (size_t i = 1; i < n; ++i)
    {
        const auto from = inputs[i - 1];
        const auto to = inputs[i];

        // The first segment whose input range contains `at` is used, assuming ascending inputs.
        // Segments narrower than 1e-4 are skipped so the division stays bounded. For example,
        // inputs -20 and -10 with outputs -20 and -14 give -17 at -15.
        if (from <= at && at <= to && std::abs (to - from) >= 1.0e-4f)
            return outputs[i - 1] + (at - from) / (to - from) * (outputs[i] - outputs[i - 1]);
    }

    return std::nullopt;
}
