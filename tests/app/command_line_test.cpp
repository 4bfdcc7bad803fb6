/*
 * Tests what the window program decides before it shows anything: what its arguments ask for, and
 * whether a usable display exists. Both display checks take the environment as a lookup function,
 * so the cases supply their own variables and leave the process environment alone. The last test
 * ties the option table to the help text and the manual page, so an option added to one place only
 * is caught.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "pipeline/option_table.h"

using app::CommandLine;

TEST(CommandLine, FilesOptionsAndTheEndOfOptions) {
    struct Row {
        std::vector<std::string> words;
        CommandLine::Action action;
        std::vector<std::string> files;
    };
    // Only the first "--" ends the options; a second one is an ordinary file name, and so is a
    // lone "-". Without "--", a word such as "-dash.mqo" is taken for an unknown option.
    const Row rows[] = {
        {{}, CommandLine::Action::run, {}},
        {{"a.mqo", "b.gpb"}, CommandLine::Action::run, {"a.mqo", "b.gpb"}},
        {{"--", "-dash.mqo", "--help"}, CommandLine::Action::run, {"-dash.mqo", "--help"}},
        {{"a.mqo", "--", "--"}, CommandLine::Action::run, {"a.mqo", "--"}},
        {{"-"}, CommandLine::Action::run, {"-"}},
        {{"--help"}, CommandLine::Action::help, {}},
        {{"a.mqo", "-h"}, CommandLine::Action::help, {"a.mqo"}},
        {{"--version"}, CommandLine::Action::version, {}},
        {{"-V"}, CommandLine::Action::version, {}},
        {{"--frobnicate"}, CommandLine::Action::usageError, {}},
        {{"-dash.mqo"}, CommandLine::Action::usageError, {}},
    };
    for (const Row& row : rows) {
        CommandLine line = app::parseCommandLine(row.words);
        std::string words;
        for (const std::string& w : row.words) words += w + " ";
        EXPECT_EQ(line.action, row.action) << words;
        EXPECT_EQ(line.files, row.files) << words;
        if (row.action == CommandLine::Action::usageError) {
            // The message must quote the offending word. Using words[0] works because each
            // usageError row consists of a single word.
            EXPECT_NE(line.error.find(row.words[0]), std::string::npos) << line.error;
        }
    }
}

TEST(CommandLine, ADisplayOrAHeadlessDriverChosenOnPurposeIsNeeded) {
    using Env = std::map<std::string, std::string>;
    struct Row {
        Env env;
        bool ok;
    };
    // An empty DISPLAY counts as unset. Naming x11 as the driver does not replace a display, while
    // offscreen and dummy need none.
    const Row rows[] = {
        {{}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"SDL_VIDEODRIVER", "offscreen"}}, true},
        {{{"SDL_VIDEODRIVER", "dummy"}}, true},
        {{{"SDL_VIDEODRIVER", "x11"}}, false},
        {{{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":1"}}, true},
    };
    for (const Row& row : rows) {
        // The returned pointer refers to the string inside row.env, which outlives the call.
        auto env = [&](const char* name) -> const char* {
            auto it = row.env.find(name);
            return it == row.env.end() ? nullptr : it->second.c_str();
        };
        const std::string why = app::missingDisplayReason(env);
        EXPECT_EQ(why.empty(), row.ok) << why;
        if (!row.ok) {
            EXPECT_NE(why.find("no display"), std::string::npos);
        }
    }

    // SDL falling back to a driver that shows nothing by itself is no display either.
    auto none = [](const char*) -> const char* { return nullptr; };
    // Asking for offscreen excuses offscreen alone: ending up with dummy is still reported.
    auto asked = [](const char* n) -> const char* {
        return std::string(n) == "SDL_VIDEODRIVER" ? "offscreen" : nullptr;
    };
    EXPECT_TRUE(app::invisibleDriverReason("x11", none).empty());
    EXPECT_FALSE(app::invisibleDriverReason("offscreen", none).empty());
    EXPECT_FALSE(app::invisibleDriverReason("dummy", asked).empty());
    EXPECT_TRUE(app::invisibleDriverReason("offscreen", asked).empty());
}

// The window program's options, as the option table declares them, are in its --help and its
// manual page.
TEST(CommandLine, EveryOptionIsInTheHelpAndTheManual) {
    std::ifstream in(std::string(VARNHOLT_SOURCE_DIR) + "/assets/man/varnholt.1.in", std::ios::binary);
    const std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string, so stop here instead of reporting
    // every option as missing.
    ASSERT_FALSE(manual.empty());
    const std::string help = app::appUsage();
    auto roff = [](std::string word) {
        // The manual writes each hyphen as "\-", so "--help" becomes "\-\-help". After the
        // insertion the hyphen sits at at + 1; stepping by 2 passes it, where a shorter step would
        // find it again without end.
        for (size_t at = 0; (at = word.find('-', at)) != std::string::npos; at += 2) word.insert(at, "\\");
        return word;
    };
    for (const pipeline::OptionRow& row : pipeline::optionTable()) {
        if (!row.word || !(row.commands & pipeline::kWindowCommandLine)) continue;
        for (const char* word : {row.word, row.alias}) {
            if (!word) continue;
            EXPECT_NE(help.find(word), std::string::npos) << word << " is not in varnholt --help";
            EXPECT_NE(manual.find(roff(word)), std::string::npos) << word << " is not in varnholt.1";
        }
    }
}
