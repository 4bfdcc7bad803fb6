// The command line's words, parsed in process: each option reaches its setting, usage errors name
// what is wrong, and every option is documented where a user looks.
#include "cli/cli_args.h"
#include "cli/render_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pipeline/option_table.h"

namespace {

// A file that can't be opened gives an empty string and no error, so callers have to check for
// that themselves.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(CliArgs, ConvertOptionsReachTheirSettings) {
    cli::ConvertArgs args;
    std::string error;
    // The words also cover the less usual spellings: an input ahead of the options, a value joined
    // to its option as in -j4, and "--", after which "-b.mqo" is an input although it starts with
    // a dash.
    ASSERT_TRUE(cli::parseConvertArgs({"a.mqo",
                                       "--scale",
                                       "0.1",
                                       "--split",
                                       "fan",
                                       "--double-sided",
                                       "--no-mirror",
                                       "--no-default-material",
                                       "--animations",
                                       "--no-material",
                                       "--keep-material",
                                       "--template",
                                       "t.material",
                                       "--textures",
                                       "keep",
                                       "--strict",
                                       "--keep-partial",
                                       "-j4",
                                       "-q",
                                       "--report",
                                       "r.json",
                                       "--",
                                       "-b.mqo"},
                                      args, error))
        << error;
    EXPECT_EQ(args.inputs, (std::vector<std::string>{"a.mqo", "-b.mqo"}));
    const pipeline::ConversionSettings& s = args.settings;
    EXPECT_EQ(s.model.scale, 0.1);
    EXPECT_EQ(s.model.split, pipeline::SplitMode::fan);
    EXPECT_TRUE(s.model.doubleSided);
    EXPECT_FALSE(s.model.mirror);
    EXPECT_FALSE(s.model.defaultMaterial);
    EXPECT_TRUE(s.output.animations);
    EXPECT_FALSE(s.output.material);
    EXPECT_TRUE(s.output.keepMaterial);
    EXPECT_EQ(s.output.templatePath, "t.material");
    EXPECT_FALSE(s.output.texturesPng);
    EXPECT_TRUE(s.checks.strict);
    EXPECT_TRUE(s.checks.keepPartial);
    EXPECT_EQ(args.jobs, 4);
    EXPECT_TRUE(args.quiet);
    EXPECT_EQ(args.reportPath, "r.json");

    cli::ConvertArgs defaults;
    ASSERT_TRUE(cli::parseConvertArgs({"-o", "x.gpb", "a.mqo"}, defaults, error)) << error;
    EXPECT_EQ(defaults.output, "x.gpb");
    // Compares the settings as a whole, so an -o that disturbed any setting taking part in the
    // comparison would show up here.
    EXPECT_EQ(defaults.settings, pipeline::ConversionSettings{});
    EXPECT_EQ(defaults.jobs, 1);
}

TEST(CliArgs, UsageErrorsSayWhatIsWrong) {
    // Apart from the empty first row, each row includes an input file, so the missing input can't
    // be the error that gets reported. The messages are compared in full, including the rejected
    // value: "-jx" must be reported as x, without the option's own letters.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "convert needs at least one input file"},
        {{"a.mqo", "--scale", "2"}, "--scale takes 10, 1 or 0.1, not 2"},
        {{"a.mqo", "--split", "best"}, "--split takes simple, fan or projection, not best"},
        {{"a.mqo", "--textures", "jpg"}, "--textures takes png or keep, not jpg"},
        {{"a.mqo", "--scale"}, "option --scale needs a value"},
        {{"a.mqo", "-j", "0"}, "-j takes a number of jobs from 1 to 256, not 0"},
        {{"a.mqo", "-jx"}, "-j takes a number of jobs from 1 to 256, not x"},
        {{"a.mqo", "-o", ""}, "option -o needs a file name"},
        {{"a.mqo", "b.mqo", "-o", "x.gpb"}, "-o can only be used with one input"},
        {{"a.mqo", "--size", "64"}, "unknown option --size"}, // render's, not convert's
        {{"a.mqo", "--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto& [words, expected] : cases) {
        // Each row starts from fresh arguments and an empty message, so nothing carries over from
        // the case before.
        cli::ConvertArgs args;
        std::string error;
        EXPECT_FALSE(cli::parseConvertArgs(words, args, error)) << expected;
        EXPECT_EQ(error, expected);
    }
}

TEST(CliArgs, RenderTakesTheModelOptionsAndItsOwn) {
    cli::RenderArgs args;
    std::string error;
    ASSERT_TRUE(
        cli::parseRenderArgs({"m.mqo", "-o", "m.png", "-s", "64", "--scale", "10", "--no-mirror",
                              "--background", "#303848", "--engine-view", "--view", "1,2,3,0,0,0,45,80x60"},
                             args, error))
        << error;
    EXPECT_EQ(args.input, "m.mqo");
    EXPECT_EQ(args.output, "m.png");
    // The -s value stays in size even though --view brings its own 80x60, which goes to width and
    // height.
    EXPECT_EQ(args.size, 64);
    EXPECT_EQ(args.settings.scale, 10.0);
    EXPECT_FALSE(args.settings.mirror);
    EXPECT_FALSE(args.transparent);
    // The colour #303848 splits into 0x30, 0x38 and 0x48. Checking the first and the last is
    // enough to notice a reversed channel order.
    EXPECT_EQ(args.background[0], 0x30);
    EXPECT_EQ(args.background[2], 0x48);
    EXPECT_TRUE(args.engineView);
    EXPECT_TRUE(args.hasView);
    EXPECT_EQ(args.width, 80);
    EXPECT_EQ(args.height, 60);
    // The seventh number of --view is fovy, at index 6 after the three e and three t coordinates.
    // 45 is exact in a float, so plain equality holds.
    EXPECT_EQ(args.view[6], 45.0f);

    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"m.mqo"}, "render needs -o OUT.png"},
        {{"-o", "m.png"}, "render needs an input file"},
        {{"a.mqo", "b.mqo", "-o", "m.png"}, "render takes one input file"},
        {{"m.mqo", "-o", "m.png", "--size", "4"}, "--size takes a number of pixels from 8 to 4096, not 4"},
        {{"m.mqo", "-o", "m.png", "--background", ""},
         "--background takes transparent or a colour RRGGBB, not "},
        {{"m.mqo", "-o", "m.png", "--view", "1,2,3"},
         "--view takes ex,ey,ez,tx,ty,tz,fovy[,WIDTHxHEIGHT], not 1,2,3"},
        {{"m.mqo", "-o", "m.png", "--strict"}, "unknown option --strict"}, // convert's, not render's
    };
    // These rows share one error string, so the exact comparison also shows that each failure
    // replaces the previous message rather than adding to it.
    for (const auto& [words, expected] : cases) {
        cli::RenderArgs bad;
        EXPECT_FALSE(cli::parseRenderArgs(words, bad, error)) << expected;
        EXPECT_EQ(error, expected);
    }
}

// Each option of the table is in --help, in the manual page and in README, as its users type it.
TEST(CliArgs, EveryOptionIsInTheHelpTheManualAndTheReadme) {
    const std::string help = cli::usageText();
    const std::string manual = fileText(std::string(VARNHOLT_SOURCE_DIR) + "/assets/man/varnholt-cli.1.in");
    const std::string readme = fileText(std::string(VARNHOLT_SOURCE_DIR) + "/README.md");
    // An unreadable file comes back empty. Stopping here gives one clear failure instead of one
    // for every option in the table.
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    auto roff = [](std::string word) {
        // Manual pages write a hyphen as "\-", so "--scale" has to be searched for as "\-\-scale".
        // After the insertion the hyphen sits at at + 1, and stepping by 2 moves past it; a step
        // of 1 would find the same hyphen again and never finish.
        for (size_t at = 0; (at = word.find('-', at)) != std::string::npos; at += 2) word.insert(at, "\\");
        return word;
    };
    // The words come from the option table itself, so a new option is held to this rule without
    // any change here.
    for (const pipeline::OptionRow& row : pipeline::optionTable()) {
        // Passes over rows that have no word to type and rows whose command bits include none of
        // convert, render and the program's own.
        if (!row.word ||
            !(row.commands & (pipeline::kConvertCommand | pipeline::kRenderCommand | pipeline::kCliCommand)))
            continue;
        const std::string word = row.word;
        EXPECT_NE(help.find(word), std::string::npos) << word << " is not in --help";
        EXPECT_NE(manual.find(roff(word)), std::string::npos) << word << " is not in varnholt-cli.1";
        EXPECT_NE(readme.find(word), std::string::npos) << word << " is not in README.md";
        // An alias may be null. Where there is one, it has to be in the help and in the manual,
        // but the README isn't searched for it.
        if (row.alias) {
            EXPECT_NE(help.find(row.alias), std::string::npos) << row.alias << " is not in --help";
            EXPECT_NE(manual.find(roff(row.alias)), std::string::npos)
                << row.alias << " is not in varnholt-cli.1";
        }
    }
}
