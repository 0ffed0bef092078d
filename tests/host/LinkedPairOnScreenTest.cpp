// The linked pair as a DAW runs it: Brivolan.vst3 loaded twice around the fixture target through
// VST3 hosting, the chain played by a host's audio thread in real time, both windows open on the
// X display. The recorder's pages are read as a user reads them, off the screen.
#include "ChainInRealTime.h"
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <thread>

namespace linked_pair_on_screen_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Where the editor's buttons sit in its 900 x 580 window.
const juce::Point<int> compButtonCentre { 226, 27 }, eqButtonCentre { 283, 27 }, nextPageButtonCentre { 610, 85 };

/**
    A word as the pages' captions draw it (11 px "Medium", the secondary text colour on the
    caption's fill), at each of 64 sub-pixel offsets: glyphs are placed to 1/256 of a pixel, so
    one of them is what the screen shows wherever the word falls in its line.
*/
class CaptionWord
{
public:
    explicit CaptionWord (const juce::String& wordToFind)
        : word (wordToFind)
    {
        const auto font = makeStyledFont (11.0f, "Medium");
        const auto background = panelFill.brighter (0.07f);
        const auto width = (int) std::ceil (font.getStringWidthFloat (word)) + 4, height = (int) std::ceil (font.getHeight()) + 4;

        for (int offset = 0; offset < offsets; ++offset)
        {
            juce::Image image (juce::Image::RGB, width, height, false);
            {
                juce::Graphics g (image);
                g.fillAll (background);
                g.setColour (textSecondary);
                juce::GlyphArrangement glyphs;
                glyphs.addLineOfText (font, word, 2.0f + (float) offset / offsets, 2.0f + font.getAscent());
                glyphs.draw (g);
            }

            templates[(size_t) offset] = inkOf (image, background);
        }
    }

    /** Whether `shot` shows the word anywhere. */
    bool isIn (const juce::Image& shot) const
    {
        const auto width = shot.getWidth(), height = shot.getHeight();
        std::vector<juce::uint32> pixels ((size_t) (width * height));

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(size_t) (y * width + x)] = shot.getPixelAt (x, y).getARGB();

        for (const auto& ink : templates)
            for (int y = 0; y + ink.height <= height; ++y)
                for (int x = 0; x + ink.width <= width; ++x)
                    if (matchesAt (ink, pixels.data() + y * width + x, width))
                        return true;

        return false;
    }

    const juce::String word;

private:
    static constexpr int offsets = 64;
    static constexpr int tolerance = 24; // per channel, for a neighbour's edge in a corner of the box

    struct Pixel
    {
        int x, y; // from the box's top left
        juce::uint32 argb;
    };

    /** The box around the word's drawn pixels, every pixel in it; the brightest first, to reject a place at one look. */
    struct Ink
    {
        int width = 0, height = 0;
        std::vector<Pixel> pixels;
    };

    static Ink inkOf (const juce::Image& image, juce::Colour background)
    {
        juce::Rectangle<int> box;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (differs (image.getPixelAt (x, y).getARGB(), background.getARGB(), 0))
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

        Ink ink { box.getWidth(), box.getHeight(), {} };

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                ink.pixels.push_back ({ x - box.getX(), y - box.getY(), image.getPixelAt (x, y).getARGB() });

        std::stable_sort (ink.pixels.begin(), ink.pixels.end(), [] (const Pixel& a, const Pixel& b)
            { return juce::Colour (a.argb).getBrightness() > juce::Colour (b.argb).getBrightness(); });
        return ink;
    }

    static bool differs (juce::uint32 a, juce::uint32 b, int by)
    {
        for (const auto shift : { 0, 8, 16 })
            if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > by)
                return true;

        return false;
    }

    static bool matchesAt (const Ink& ink, const juce::uint32* topLeft, int rowLength)
    {
        for (const auto& p : ink.pixels)
            if (differs (topLeft[p.y * rowLength + p.x], p.argb, tolerance))
                return false;

        return true;
    }

    std::array<Ink, offsets> templates;
};

/** Whether `word` is found in captions that draw it after texts of other widths, as a page's caption draws a line. */
bool isFoundWhereACaptionDrawsIt (const CaptionWord& word)
{
    for (const auto* before : { "Measured: the response is ", "Trend: the static curve holds a ", "A " })
    {
        juce::Image caption (juce::Image::RGB, 600, 40, false);
        juce::Graphics g (caption);
        g.fillAll (panelFill.brighter (0.07f));
        g.setColour (textSecondary);
        g.setFont (makeStyledFont (11.0f, "Medium"));
        g.drawFittedText (before + word.word + "; and more.", { 10, 6, 580, 28 }, juce::Justification::centredLeft, 3);

        if (! word.isIn (caption))
            return false;
    }

    return true;
}

/** An instance's editor in a window of its own at `topLeft`, settled on the screen. */
std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
{
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());

    if (window != nullptr)
    {
        window->setTopLeftPosition (topLeft);
        window->addToDesktop (0);
        window->setVisible (true);
        test_utils::waitForWindowToSettle (*window);
    }

    return window;
}

/** What the window shows now, brought in front of any other test's window first. */
juce::Image photograph (juce::Component& window)
{
    window.toFront (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return test_utils::captureScreenArea (window.getScreenBounds());
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

using TargetSettings = std::vector<std::pair<juce::String, juce::String>>;
} // namespace

TEST (LinkedPairOnScreen, TheRecordersPagesJudgeOnlyACurveAndQuoteNoRatioBeyondTheFit)
{
    if (! test_utils::prepareDisplayForWindows() || test_utils::capturableScreenArea().getHeight() < 1060)
        GTEST_SKIP() << "needs a 24-bit display of at least 1060 px height (run under xvfb-run)";

    // The fixture cutting 9 dB at 300 Hz, and limiting at -60 dBFS, where it holds the schedule's
    // level sweep flat above -30 dBFS and the live fit stops at its end, 20:1. The recorder's
    // window on the page that draws its reading (the EQ magnitude, the Comp static curve) through
    // the whole schedule and after it: the EQ page never calls the response flat and reads the
    // cut once the sweep has drawn it; the Comp page never quotes a ratio ("near ...:1"), the
    // fit's end least of all, and reads the flat curve as limiting. A photograph of the window in
    // every stretch of the schedule.
    struct Case
    {
        const char* name;
        TargetSettings settings;
        juce::Point<int> traceButton;
        const char* readsOnceMeasured;
        std::vector<const char*> neverReads;
    };

    const Case cases[] {
        { "cut", { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "300" }, { "EQ Gain", "-9" }, { "EQ Q", "1" } }, eqButtonCentre, "main cut", { "flat" } },
        { "limiter", { { "Model", "Limiter" }, { "Limiter Ceiling", "-24" }, { "Limiter Ceiling Drop", "36" } }, compButtonCentre, "limiting", { "near", "20.0:1", "0.25:1" } },
    };

    // A photograph inside each stretch of the schedule (log sweep, level sweep, 1 and 12 kHz
    // sines, two-tone: seconds from, to) and after it.
    struct Stretch
    {
        double from, to;
        const char* name;
    };

    const Stretch stretches[] { { 1.0, 3.0, "log-sweep" }, { 4.0, 6.0, "level-sweep" }, { 6.5, 8.5, "1k-sine" }, { 9.0, 10.5, "12k-sine" }, { 11.0, 13.0, "two-tone" }, { 14.0, 30.0, "after" } };
    constexpr double measuredFromSeconds = 6.0; // the sweeps have played: the reading is the curve's

    for (const auto& c : cases)
    {
        // The words that must not be read are found wherever a caption would draw them.
        const CaptionWord measured (c.readsOnceMeasured);
        std::vector<CaptionWord> faults (c.neverReads.begin(), c.neverReads.end());

        for (const auto& word : faults)
            ASSERT_TRUE (isFoundWhereACaptionDrawsIt (word)) << word.word;

        // Instances of the last case (or an earlier test) count for 1500 ms after their last block.
        std::this_thread::sleep_for (std::chrono::milliseconds (1600));

        PluginHost host;
        auto generator = loadPlugin (host, test_utils::brivolanBundle(), rate, blockSize);
        auto recorder = loadPlugin (host, test_utils::brivolanBundle(), rate, blockSize);
        auto target = loadPlugin (host, test_utils::fixtureBundle(), rate, blockSize);
        ASSERT_TRUE (generator != nullptr && recorder != nullptr && target != nullptr);

        for (const auto& [name, text] : c.settings)
            setParameterFromText (*target, name, text);

        for (auto* plugin : { generator.get(), target.get(), recorder.get() })
            plugin->prepareToPlay (rate, blockSize);

        ChainInRealTime chain ({ generator.get(), target.get(), recorder.get() }, rate, blockSize);
        const auto generatorWindow = openWindow (*generator, { 1000, 40 });
        const auto recorderWindow = openWindow (*recorder, { 40, 480 });
        ASSERT_TRUE (generatorWindow != nullptr && recorderWindow != nullptr) << c.name;

        // The trace type's button in the recorder chooses the pages and its Analyze starts the
        // schedule for both; the page after the summary draws the reading.
        const auto clickInRecorder = [&] (juce::Point<int> where)
        {
            recorderWindow->toFront (false);
            ASSERT_TRUE (test_utils::clickOnScreen (recorderWindow->getScreenPosition() + where)) << c.name;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        };

        clickInRecorder (c.traceButton);
        clickInRecorder (analyzeButtonCentre());
        const auto startMs = nowMs();
        clickInRecorder (nextPageButtonCentre);

        juce::StringArray fault, readings;
        size_t stretch = 0;

        for (auto t = 0.0; stretch < std::size (stretches) && t < stretches[std::size (stretches) - 1].to;)
        {
            test_utils::waitWhileMessagesRun ([]
                { return false; },
                100);
            const auto shot = photograph (*recorderWindow);
            t = (nowMs() - startMs) / 1000.0;

            for (const auto& word : faults)
                if (word.isIn (shot))
                    fault.add ("\"" + word.word + "\" at " + juce::String (t, 1) + " s");

            while (stretch < std::size (stretches) && t >= stretches[stretch].to)
                readings.add (juce::String (stretches[stretch++].name) + " not photographed: the machine was too slow");

            if (stretch < std::size (stretches) && t >= stretches[stretch].from)
            {
                const auto readsMeasured = measured.isIn (shot);
                const auto file = test_utils::writeScreenshot (shot, "linked-pair-on-screen-" + juce::String (c.name) + "-" + stretches[stretch].name + ".png");
                readings.add (juce::String (stretches[stretch].name) + (readsMeasured ? " reads " : " does not read ") + c.readsOnceMeasured + ": " + file.getFullPathName());

                if (t >= measuredFromSeconds)
                {
                    EXPECT_TRUE (readsMeasured) << c.name << " at " << t << " s: see " << file.getFullPathName();
                }

                ++stretch;
            }
        }

        EXPECT_TRUE (fault.isEmpty()) << c.name << ": " << fault.joinIntoString (", ");
        std::cout << c.name << ":\n  " << readings.joinIntoString ("\n  ") << "\n";
    }
}
} // namespace linked_pair_on_screen_test
