/*
 * Matches one command-line word against a fixed set of options and stores the result in the
 * caller's settings. Each of the two parsers answers notMine without changing the index, the
 * settings or the error, so a caller can offer the same word to the other one. After taken, the
 * index rests on the last word used, and stepping it by one reaches the next option. After failed,
 * the error holds the line to show.
 */
#include "cli/conversion_args.h"

namespace cli {

namespace {

// The value after words[i]; false with error set when there is none.
bool takeValue(const std::vector<std::string>& words, size_t& i, std::string& value, std::string& error) {
    // Whatever word follows counts as the value, even one that starts with a dash: "--split
    // --strict" gives "--strict", which the check of the split names then refuses.
    if (i + 1 >= words.size()) {
        error = "option " + words[i] + " needs a value";
        return false;
    }
    value = words[++i];
    return true;
}

} // namespace

OptionParse parseModelOption(const std::vector<std::string>& words, size_t& i,
                             pipeline::ModelSettings& settings, std::string& error) {
    // The reference stays bound to the option word when takeValue moves the index on to the value.
    const std::string& w = words[i];
    std::string v;
    if (w == "--scale") {
        if (!takeValue(words, i, v, error)) return OptionParse::failed;
        // The value is compared as text, not as a number, so "1.0" is refused although "1" is
        // taken.
        if (v == "10")
            settings.scale = 10.0;
        else if (v == "1")
            settings.scale = 1.0;
        else if (v == "0.1")
            settings.scale = 0.1;
        else {
            error = "--scale takes 10, 1 or 0.1, not " + v;
            return OptionParse::failed;
        }
    } else if (w == "--split") {
        if (!takeValue(words, i, v, error)) return OptionParse::failed;
        if (v == "simple")
            settings.split = pipeline::SplitMode::simple;
        else if (v == "fan")
            settings.split = pipeline::SplitMode::fan;
        else if (v == "projection")
            settings.split = pipeline::SplitMode::projection;
        else {
            error = "--split takes simple, fan or projection, not " + v;
            return OptionParse::failed;
        }
    } else if (w == "--double-sided") {
        settings.doubleSided = true;
    } else if (w == "--no-mirror") {
        settings.mirror = false;
    } else if (w == "--no-default-material") {
        settings.defaultMaterial = false;
    } else if (w == "--smooth-all") {
        settings.smoothByFacet = false;
    } else if (w == "--classic-split") {
        settings.splitAroundHoles = false;
    } else if (w == "--keep-hidden") {
        settings.keepHidden = true;
    } else {
        return OptionParse::notMine;
    }
    return OptionParse::taken;
}

OptionParse parseOutputOption(const std::vector<std::string>& words, size_t& i,
                              pipeline::ConversionSettings& settings, std::string& error) {
    const std::string& w = words[i];
    std::string v;
    if (w == "--animations") {
        settings.output.animations = true;
    } else if (w == "--no-material") {
        settings.output.material = false;
    } else if (w == "--keep-material") {
        settings.output.keepMaterial = true;
    } else if (w == "--textures") {
        if (!takeValue(words, i, v, error)) return OptionParse::failed;
        if (v != "png" && v != "keep") {
            error = "--textures takes png or keep, not " + v;
            return OptionParse::failed;
        }
        // Only "png" and "keep" get this far, so false here means "keep".
        settings.output.texturesPng = v == "png";
    } else if (w == "--template") {
        if (!takeValue(words, i, settings.output.templatePath, error)) return OptionParse::failed;
    } else if (w == "--strict") {
        settings.checks.strict = true;
    } else if (w == "--keep-partial") {
        settings.checks.keepPartial = true;
    } else {
        return OptionParse::notMine;
    }
    return OptionParse::taken;
}

} // namespace cli
