#include "cli/cli_args.h"

#include <charconv>

#include "cli/conversion_args.h"
#include "io/path_names.h"

namespace cli {

const char* const kUsage =
    "usage: varnholt-cli convert IN.mqo... [-o OUT.gpb] [--scale 10|1|0.1] [--double-sided]\n"
    "                        [--split simple|fan|projection] [--animations] [--no-material]\n"
    "                        [--keep-material] [--template FILE] [-j N] [--no-mirror]\n"
    "                        [--no-default-material] [--textures png|keep] [--quiet]\n"
    "                        [--strict] [--keep-partial] [--report FILE.json]\n"
    "                        [--smooth-all] [--classic-split] [--keep-hidden] [--classic]\n"
    "       varnholt-cli list FILE.gpb\n"
    "       varnholt-cli render IN.mqo -o OUT.png [--size N] [--scale 10|1|0.1]\n"
    "                        [--split simple|fan|projection] [--double-sided] [--no-mirror]\n"
    "                        [--no-default-material] [--background transparent|RRGGBB]\n"
    "                        [--smooth-all] [--classic-split] [--keep-hidden] [--classic]\n"
    "                        [--engine-view] [--view ex,ey,ez,tx,ty,tz,fovy[,WxH]]\n"
    "       varnholt-cli --help | --version\n"
    "\n"
    "convert  turns Metasequoia documents (.mqo, .mqoz) into gameplay bundles (.gpb) with a\n"
    "         .material file beside each. OUT defaults to IN with the extension .gpb; -o is\n"
    "         allowed with one input only. Defaults: scale 1, projection split, material file\n"
    "         on, animations off (--animations reads IN's .json description), one job.\n"
    "         Objects with a mirror get their reflected halves (--no-mirror: the stored half).\n"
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
    "         Problems are warnings on stderr, one line per kind (--quiet: none); --strict\n"
    "         fails an input with any warning and writes nothing for it. A document that ends\n"
    "         inside a chunk fails unless --keep-partial. --report writes the statistics and\n"
    "         the problems of every input as JSON. An output that would replace an input or\n"
    "         another output is refused before anything is written; PNG copies take the next\n"
    "         free name (wood_2.png) rather than replace a file the .material did not name.\n"
    "         --keep-material leaves an existing .material as it is (the bundle alone is\n"
    "         written).\n"
    "list     prints the structure of a bundle, one item per line.\n"
    "render   draws the model as the window's preview shows it into an N x N PNG (default 256,\n"
    "         transparent background), without a display; file managers use it for thumbnails.\n"
    "         --engine-view draws it as the engine draws the written .material (unlit);\n"
    "         --view sets the camera in the bundle's coordinates (as engine-load's\n"
    "         ENGINE_LOAD_CAMERA) and the picture's size.\n";

bool parseConvertArgs(const std::vector<std::string>& words, ConvertArgs& args, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= words.size()) {
                error = "option " + w + " needs a value";
                return false;
            }
            out = words[++i];
            return true;
        };
        std::string v;
        if (optionsEnded || w.empty() || w[0] != '-' || w == "-") {
            args.inputs.push_back(w);
        } else if (w == "--") {
            optionsEnded = true;
        } else if (w == "-o" || w == "--output") {
            if (!value(args.output)) return false;
            if (args.output.empty()) {
                error = "option -o needs a file name";
                return false;
            }
        } else if (w == "--classic") {
            pipeline::setClassic(args.settings);
        } else if (OptionParse parsed = parseModelOption(words, i, args.settings.model, error);
                   parsed != OptionParse::notMine) {
            if (parsed == OptionParse::failed) return false;
        } else if (OptionParse parsedOutput = parseOutputOption(words, i, args.settings, error);
                   parsedOutput != OptionParse::notMine) {
            if (parsedOutput == OptionParse::failed) return false;
        } else if (w == "--quiet" || w == "-q") {
            args.quiet = true;
        } else if (w == "--report") {
            if (!value(args.reportPath)) return false;
            if (args.reportPath.empty()) {
                error = "option --report needs a file name";
                return false;
            }
        } else if (w == "-j" || w.rfind("-j", 0) == 0 || w == "--jobs") {
            if (w.size() > 2 && w != "--jobs")
                v = w.substr(2);
            else if (!value(v))
                return false;
            int n = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 256) {
                error = "-j takes a number of jobs from 1 to 256, not " + v;
                return false;
            }
            args.jobs = n;
        } else {
            error = "unknown option " + w;
            return false;
        }
    }
    if (args.inputs.empty()) {
        error = "convert needs at least one input file";
        return false;
    }
    if (!args.output.empty() && args.inputs.size() > 1) {
        error = "-o can only be used with one input";
        return false;
    }
    return true;
}

std::string defaultOutputFor(const std::string& input) {
    return io::withoutExtension(input) + ".gpb";
}

} // namespace cli
