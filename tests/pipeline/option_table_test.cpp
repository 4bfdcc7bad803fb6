// The option table: each row's setting takes every value it declares and gives it back, and the
// one walk over the words finds options and operands as every program expects.
#include "pipeline/argument_walk.h"
#include "pipeline/option_table.h"

#include <gtest/gtest.h>

#include <set>

using pipeline::OptionRow;
using pipeline::OptionType;

TEST(OptionTable, EverySettingTakesItsValuesAndGivesThemBack) {
    // These sets catch duplicates across rows: insert(...).second is false when the value is
    // already there.
    std::set<std::string> names, keys, widgets;
    for (const OptionRow& row : pipeline::optionTable()) {
        EXPECT_TRUE(names.insert(row.name).second) << "two rows named " << row.name;
        if (row.settingsKey) {
            EXPECT_TRUE(keys.insert(row.settingsKey).second) << row.settingsKey;
        }
        if (row.widget) {
            EXPECT_TRUE(widgets.insert(row.widget).second) << row.widget;
            EXPECT_NE(row.panel, pipeline::OptionPanel::none) << row.name;
            // A radio group needs one caption per value of the option and a check box needs one.
            // Any other kind yields 0 and so fails the next check, which is how a widget without a
            // kind is found.
            const size_t captions = row.widgetKind == pipeline::OptionWidget::radio
                                        ? pipeline::optionValues(row).size()
                                    : row.widgetKind == pipeline::OptionWidget::checkBox ? 1u
                                                                                         : 0u;
            EXPECT_NE(captions, 0u) << row.name << " has a widget of no kind";
            EXPECT_EQ(row.captions.size(), captions) << row.name << ": one caption per item";
        }
        // What the window keeps and shows is a conversion setting.
        if (row.settingsKey || row.widget) {
            EXPECT_TRUE(row.get && row.put) << row.name;
        }
        // A row can be both read and written or neither. One with just a getter or a setter could
        // not make the round trip below.
        EXPECT_EQ(bool(row.get), bool(row.put)) << row.name;
        EXPECT_EQ(row.type == OptionType::flag, row.flagValue != nullptr) << row.name;
        // A row without a getter is not a conversion setting, so there is nothing to set and read
        // back.
        if (!row.get) continue;
        std::vector<std::string> values;
        if (row.type == OptionType::choice)
            for (std::string_view v : pipeline::optionValues(row)) values.emplace_back(v);
        else if (row.type == OptionType::flag)
            values = {"yes", "no"};
        else
            values = {"some/file.material", ""};
        for (const std::string& value : values) {
            // Each value starts from fresh settings, so what is read back can't be left over from
            // the value before.
            pipeline::ConversionSettings settings;
            std::string error;
            ASSERT_TRUE(pipeline::setOption(row, value, settings, error)) << row.name << " " << error;
            EXPECT_EQ(row.get(settings), value) << row.name;
        }
        // The default is what a fresh settings struct holds.
        if (row.defaultValue) {
            EXPECT_EQ(row.get(pipeline::ConversionSettings{}), row.defaultValue) << row.name;
        }
        if (row.type == OptionType::flag) {
            // If a flag's word sets "no", its default must not be "no" already, or giving the word
            // would have no effect.
            EXPECT_NE(row.get(pipeline::ConversionSettings{}), row.flagValue)
                << row.name << "'s word changes nothing";
        }
    }
}

TEST(OptionTable, ChoicesAndFlagsRefuseOtherValues) {
    pipeline::ConversionSettings settings;
    std::string error;
    EXPECT_FALSE(pipeline::setOption(*pipeline::findOption("split"), "best", settings, error));
    EXPECT_EQ(error, "--split takes simple, fan or projection, not best");
    EXPECT_FALSE(pipeline::setOption(*pipeline::findOption("mirror"), "maybe", settings, error));
    // Both refused calls used the same settings, so this shows that neither of them changed
    // anything.
    EXPECT_EQ(settings, pipeline::ConversionSettings{});
}

TEST(ArgumentWalk, OptionsOperandsAndTheEndOfOptions) {
    struct Case {
        std::vector<std::string> words;
        // The options in the order they were met. A repeated option is listed each time, so -j3
        // --jobs 5 -j 7 gives three entries and the walk itself doesn't pick a winner.
        std::vector<std::string> seen; // name=value
        std::vector<std::string> operands;
        std::string error;
    };
    // A lone "-" is an operand, and after the first "--" everything is, even a second "--". An
    // unknown option ends the walk, so the 9 after --size is not collected. In -jq the q is passed
    // on as it is, since judging values is left to the callback.
    const Case cases[] = {
        {{"a.mqo", "--scale", "10", "-", "--no-mirror"}, {"scale=10", "mirror=no"}, {"a.mqo", "-"}, ""},
        {{"-j3", "--jobs", "5", "-j", "7"}, {"jobs=3", "jobs=5", "jobs=7"}, {}, ""},
        {{"--", "--scale", "--"}, {}, {"--scale", "--"}, ""},
        {{"a.mqo", "--split"}, {}, {"a.mqo"}, "option --split needs a value"},
        {{"--size", "9"}, {}, {}, "unknown option --size"},
        {{"-jq"}, {"jobs=q"}, {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen, operands;
        std::string error;
        const bool ok = pipeline::walkArguments(
            c.words, pipeline::kConvertCommand,
            [&seen](const OptionRow& row, const std::string& value, std::string&) {
                // The callback accepts everything, so an error in these cases comes from the walk
                // alone.
                seen.push_back(std::string(row.name) + "=" + value);
                return true;
            },
            operands, error);
        EXPECT_EQ(ok, c.error.empty()) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(seen, c.seen);
        // Operands found before an error are kept: a.mqo is still there when --split lacks its
        // value.
        EXPECT_EQ(operands, c.operands);
    }
}
