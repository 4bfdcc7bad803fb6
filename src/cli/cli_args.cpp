/*
 * Produces the command line's help text and turns the words of a convert command into ConvertArgs.
 * Both work from the pipeline's option definitions: usageText formats them by command, while
 * parseConvertArgs lets walkArguments match the words and handles each option it reports. Options
 * about the run itself are stored in ConvertArgs directly, and the rest go to the conversion
 * settings. The checks that need the complete list of inputs come after the walk.
 */
#include "cli/cli_args.h"

#include <charconv>

#include "io/path_names.h"
#include "pipeline/argument_walk.h"
#include "pipeline/model_formats.h"
#include "pipeline/option_usage.h"

namespace cli {

namespace {

// What each command does, after convert's first line (made from the formats); the options are
// listed from the option table after it.
const char* const kCommands =
    "         file beside each. OUT defaults to IN with the extension .gpb; -o is allowed with\n"
    "         one input only. Defaults: scale 1, projection split, material file on, animations\n"
    "         off (--animations reads IN's .json description), one job.\n"
    "         Objects with a mirror get their reflected halves (--no-mirror: the stored half).\n"
    "         The bones and weights of the .mqx a document names (beside it or in its .mqoz)\n"
    "         become joints and skins (--no-skin: the objects stay rigid).\n"
    "         A document without materials gets the modeller's default white material \"mat\"\n"
    "         for its faces (--no-default-material: those faces are left out).\n"
    "         Models come out as the modeller shows them: normals are smoothed only across\n"
    "         edges whose faces meet under the object's smoothing angle (--smooth-all: across\n"
    "         every edge), faces whose outline runs round a hole keep it open\n"
    "         (--classic-split: the splitting of earlier releases, which fills it), hidden\n"
    "         objects are left out (--keep-hidden keeps them) and binary vertex data is read.\n"
    "         --classic converts as earlier releases did, with all of these off; options after\n"
    "         it change it again.\n"
    "         Textures: a .png, .pvr or .dds the engine finds from the .material's folder is\n"
    "         named by that path; every other texture found is copied beside the .material as\n"
    "         PNG (the engine loads only .png, .pvr and .dds), so the bundle loads wherever it\n"
    "         is saved. --textures keep writes the texture names as the document gives them,\n"
    "         for pipelines that place textures themselves (--textures png: the default).\n"
    "         A texture named by another machine's path (C:\\...\\textures\\x.png) that is not\n"
    "         there is looked for by its trailing folders under the model's folder and the four\n"
    "         above it. Each input converted prints \"wrote OUT, MATERIAL, N textures\" on stdout,\n"
    "         a batch a final count. --depfile writes a Make/Ninja rule per bundle naming every\n"
    "         file its conversion read (model, .mqx, description, template, textures), when every\n"
    "         input converted.\n"
    "         Problems are warnings on stderr, one line per kind (--quiet: none); --strict\n"
    "         fails an input with any warning and writes nothing for it. A document that ends\n"
    "         inside a chunk fails unless --keep-partial. --report writes the statistics and\n"
    "         the problems of every input as JSON (a path that is not UTF-8 also as hex bytes,\n"
    "         input_bytes / output_bytes). An output that would replace an input or\n"
    "         another output is refused before anything is written; PNG copies take the next\n"
    "         free name (wood_2.png) rather than replace a file the .material did not name.\n"
    "         --keep-material leaves an existing .material as it is (the bundle alone is\n"
    "         written). The .material draws each material lit as the modeller shows it (its\n"
    "         shader type, colour times texture, the document's lights and ambient) with the\n"
    "         engine's stock shaders; --classic-material writes the unlit blocks and template\n"
    "         of earlier releases. --template FILE replaces the template either way.\n"
    "list     prints the structure of a bundle, one item per line.\n"
    "render   draws the model as the window's preview shows it into an N x N PNG (default 256,\n"
    "         transparent background), without a display; file managers use it for thumbnails.\n"
    "         --engine-view draws it as the engine draws the written .material, lit;\n"
    "         --view sets the camera in the bundle's coordinates (as engine-load's\n"
    "         ENGINE_LOAD_CAMERA) and the picture's size.\n";

} // namespace

// Joins generated sections with fixed text in reading order. Option descriptions come from the
// table, but kCommands is prose that also names options and defaults, so a change to an option's
// behaviour has to be made there too.
std::string usageText() {
    using namespace pipeline;
    // The width applies to the generated parts only. The lines of kCommands are broken by hand and
    // do not follow a change here.
    constexpr size_t kIndent = 24, kWidth = 100;
    std::string text =
        optionSynopsis("usage: varnholt-cli convert IN.mqo...", kConvertCommand, kIndent, kWidth);
    text += "       varnholt-cli list FILE.gpb\n";
    text += optionSynopsis("       varnholt-cli render IN.mqo", kRenderCommand, kIndent, kWidth);
    text += "       varnholt-cli --help | --version\n\n";
    // This line ends in the middle of a sentence that the first line of kCommands completes, so
    // nothing can be put between the two.
    text += "convert  turns models (" + pipeline::modelExtensionList() +
            ") into gameplay bundles (.gpb) with a .material\n";
    text += kCommands;
    // The masks divide the options under three headings: those convert and render share, then
    // those of convert without render's, then those of render without convert's. An option of both
    // commands is therefore not repeated under each.
    text += "\nOptions of convert and render:\n" + optionList(kConvertCommand | kRenderCommand, 0, kWidth);
    text += "\nOptions of convert:\n" + optionList(kConvertCommand, kRenderCommand, kWidth);
    text += "\nOptions of render:\n" + optionList(kRenderCommand, kConvertCommand, kWidth);
    text += "\n" + optionList(kCliCommand, 0, kWidth);
    text += "  --                              ends the options: every word after it is an input file\n";
    return text;
}

// Returns false with the reason in error. args is filled as the words are walked, so after a
// failure it can hold part of the command line and should not be used.
bool parseConvertArgs(const std::vector<std::string>& words, ConvertArgs& args, std::string& error) {
    // Called for an option the walk has matched, with its value. Returning false rejects the
    // option, with the reason left in why.
    auto seen = [&args](const pipeline::OptionRow& row, const std::string& value, std::string& why) {
        const std::string_view name = row.name;
        // An empty value is refused because an empty args.output means that -o was not given: the
        // check on the number of inputs below would otherwise overlook it.
        if (name == "output") {
            args.output = value;
            if (value.empty()) why = "option -o needs a file name";
            return !value.empty();
        }
        if (name == "quiet") {
            args.quiet = true;
            return true;
        }
        if (name == "report") {
            args.reportPath = value;
            if (value.empty()) why = "option --report needs a file name";
            return !value.empty();
        }
        if (name == "depfile") {
            args.depfilePath = value;
            if (value.empty()) why = "option --depfile needs a file name";
            return !value.empty();
        }
        // The whole value has to be a number. For "4x" from_chars reads 4 but stops before the
        // end, so the pointer comparison rejects it; "" and numbers too large for an int set an
        // error code, and 0 and 257 fail the range check. args.jobs is assigned only once all of
        // these pass.
        if (name == "jobs") {
            int n = 0;
            auto r = std::from_chars(value.data(), value.data() + value.size(), n);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || n < 1 || n > 256) {
                why = "-j takes a number of jobs from 1 to 256, not " + value;
                return false;
            }
            args.jobs = n;
            return true;
        }
        // Any name not handled above is taken as a conversion setting. A new option that belongs
        // to the run rather than to the settings needs its own branch before this line.
        return pipeline::setOption(row, value, args.settings, why);
    };
    if (!pipeline::walkArguments(words, pipeline::kConvertCommand, seen, args.inputs, error)) return false;
    if (args.inputs.empty()) {
        error = "convert needs at least one input file";
        return false;
    }
    // One output name cannot serve several bundles: with a.mqo and b.mqo both would go to the same
    // file. This has to wait for the walk to end, since inputs may still follow -o.
    if (!args.output.empty() && args.inputs.size() > 1) {
        error = "-o can only be used with one input";
        return false;
    }
    return true;
}

// Only the extension changes, so robot.mqo gives robot.gpb.
std::string defaultOutputFor(const std::string& input) {
    return io::withoutExtension(input) + ".gpb";
}

} // namespace cli
