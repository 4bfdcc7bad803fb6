// The GTK dialogs without a display: they report "cancelled" instead of failing, and GTK's
// start-up leaves numbers in the "C" locale.
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

TEST(GtkDialogs, WithoutADisplayEveryDialogAnswersCancelled) {
    // Never open a real dialog from the unit tests, whatever the developer's session offers.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const platform::Dialogs dialogs = platform::gtkDialogs();
    EXPECT_FALSE(dialogs.openFile("Open", {{"Models", {"*.mqo"}}}));
    EXPECT_FALSE(dialogs.saveFile("Save as", {{"gpb files", {"*.gpb"}}}));
    EXPECT_FALSE(dialogs.chooseColor({10, 20, 30, 255}));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

} // namespace
