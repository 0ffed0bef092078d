/*
 * Finds, checks and creates hosted plug-in instances and keeps one per slot. HostedSlot::replace
 * and clear hand back the instance they displace, so the caller decides when and where it is
 * destroyed. The constructor adds the VST3 format; findFirstDescription walks up from a chosen
 * file to its bundle, checks the binary and asks each format for descriptions, and createInstance
 * checks a VST3 binary again before the format manager builds the instance.
 */
#include "processor/hosting/HostedPlugins.h"
#include "processor/hosting/PluginBundleCheck.h"

std::unique_ptr<juce::AudioPluginInstance> HostedSlot::replace (std::unique_ptr<juce::AudioPluginInstance> newInstance,
    const juce::PluginDescription& newDescription,
    const juce::String& newCategoryToken)
{
    description = newDescription;
    name = newDescription.name;
    maker = newDescription.manufacturerName.trim();
    categoryToken = newCategoryToken;

    // After the swap the previous instance sits in `newInstance` and is returned; the description
    // fields are set even when the new instance is null, and `loaded` then reads false.
    std::swap (instance, newInstance);
    loaded = instance != nullptr;
    return newInstance;
}

std::unique_ptr<juce::AudioPluginInstance> HostedSlot::clear()
{
    description = {};
    name = {};
    maker = {};
    categoryToken = {};
    loaded = false;
    // Moving out leaves the slot's pointer null and hands the previous instance to the caller.
    return std::move (instance);
}

//==============================================================================
HostedPlugins::HostedPlugins()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

juce::File HostedPlugins::findPluginBundle (const juce::File& chosen)
{
    // Walks up through the parents until one has a .vst3 or .component extension, so a file chosen
    // inside a bundle's Contents folder returns the bundle; at the root, where a directory is its
    // own parent, it stops and returns the chosen file unchanged.
    for (auto current = chosen; current != juce::File();)
    {
        if (current.hasFileExtension (".vst3;.component"))
            return current;

        const auto parent = current.getParentDirectory();

        if (parent == current)
            break;

        current = parent;
    }

    return chosen;
}

bool HostedPlugins::isLoadableFormatName (const juce::String& formatName)
{
    // Accepts both Audio Unit spellings along with VST3, though only the VST3 format is added in
    // the constructor.
    return formatName == "VST3" || formatName == "AudioUnit" || formatName == "AU";
}

bool HostedPlugins::findFirstDescription (const juce::File& chosen, juce::PluginDescription& description, juce::String& error) const
{
    if (! chosen.exists())
    {
        error = "The selected plugin file does not exist.";
        return false;
    }

    const auto bundle = findPluginBundle (chosen);
    const auto path = bundle.getFullPathName();
    juce::StringArray attemptedFormats;
    juce::OwnedArray<juce::PluginDescription> found;

    // The framework is given only a library it can open without waiting, built for this computer.
    auto reason = checkPluginBinary (bundle);

    for (auto* format : formatManager.getFormats())
    {
        attemptedFormats.add (format->getName());

        // When the binary check fails, each format is still listed as attempted but none is asked,
        // so the error names them all.
        if (reason.isNotEmpty() || ! format->fileMightContainThisPluginType (path))
            continue;

        format->findAllTypesForFile (found, path);

        if (! found.isEmpty())
            break;
    }

    if (found.isEmpty())
    {
        // A bundle that was chosen rightly but does not load says why; the advice on choosing
        // one is for a choice that is no bundle.
        if (reason.isEmpty())
            reason = explainUnloadableBundle (bundle);

        error = "No hosted plugin description could be created from: " + path
                + (reason.isNotEmpty() ? "\nThe bundle could not be loaded: " + reason + "." : juce::String())
                + "\nAttempted formats: " + attemptedFormats.joinIntoString (", ")
                + (bundle.hasFileExtension (".vst3") ? juce::String() : juce::String ("\nFor VST3, select the .vst3 bundle itself."));
        return false;
    }

    // Only the first description of the first format that finds any is used, so a bundle holding
    // several plug-ins yields its first.
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugins::createInstance (const juce::PluginDescription& description,
    double sampleRate,
    int blockSize,
    juce::String& error) const
{
    if (description.pluginFormatName == "VST3")
    {
        // Every VST3 description passes the same binary check here before the framework opens its
        // file, whatever produced the description; other formats go straight to the format
        // manager.
        if (const auto problem = checkPluginBinary (juce::File::createFileWithoutCheckingPath (description.fileOrIdentifier)); problem.isNotEmpty())
        {
            error = "The plugin could not be loaded: " + problem + ".";
            return nullptr;
        }
    }

    return formatManager.createPluginInstance (description, sampleRate, blockSize, error);
}
